// The standard built-in functions of the model language: text handling, case and session
// information, the case's counters and path, regular expressions, a program starter and
// GUIDs. Every class is registered by the engine under its Name.
#pragma once

#include "QorEngine/functions/uExternalMethod.h"

#include <functional>

// Floating-point faults of power, with the messages of the original runtime.
QOR_DECLARE_EXCEPTION(EInvalidOp, Exception)
QOR_DECLARE_EXCEPTION(EOverflow, Exception)
QOR_DECLARE_EXCEPTION(EZeroDivide, Exception)

// Declares a function class with its texts; the members of the class follow.
#define QOR_STANDARD_METHOD_TEXTS(AName, AParameterList) QOR_METHOD_TEXTS(AName, AParameterList)

class TQorEMCopyString : public TQorExternalMethodOf<TQorEMCopyString> {
public:
    QOR_STANDARD_METHOD_TEXTS("copystring", "Text\r\nIndex\r\nCount")
};

class TQorEMUppercase : public TQorExternalMethodOf<TQorEMUppercase> {
public:
    QOR_STANDARD_METHOD_TEXTS("uppercase", "Text")
};

class TQorEMLowercase : public TQorExternalMethodOf<TQorEMLowercase> {
public:
    QOR_STANDARD_METHOD_TEXTS("lowercase", "Text")
};

class TQorEMGetUserName : public TQorExternalMethodOf<TQorEMGetUserName> {
public:
    QOR_STANDARD_METHOD_TEXTS("getusername", "")
};

class TQorEMGetCaseIndex : public TQorExternalMethodOf<TQorEMGetCaseIndex> {
public:
    QOR_STANDARD_METHOD_TEXTS("getcaseindex", "")
};

class TQorEMPos : public TQorExternalMethodOf<TQorEMPos> {
public:
    QOR_STANDARD_METHOD_TEXTS("pos", "SearchText\r\nText")
};

class TQorEMLength : public TQorExternalMethodOf<TQorEMLength> {
public:
    QOR_STANDARD_METHOD_TEXTS("length", "Text")
};

class TQorEMInitVar : public TQorExternalMethodOf<TQorEMInitVar> {
public:
    QOR_STANDARD_METHOD_TEXTS("initvar", "Dataname\r\nValue")
};

class TQorEMReplaceString : public TQorExternalMethodOf<TQorEMReplaceString> {
public:
    QOR_STANDARD_METHOD_TEXTS("replacestring", "Dataname\r\nSubstr_pre\r\nSubstr_post")
};

class TQorEMNodeInPath : public TQorExternalMethodOf<TQorEMNodeInPath> {
public:
    QOR_STANDARD_METHOD_TEXTS("nodeinpath", "Nodename")
};

class TQorEMElevenTest : public TQorExternalMethodOf<TQorEMElevenTest> {
public:
    QOR_STANDARD_METHOD_TEXTS("eleventest", "Value")
};

class TQorEMNumToFormattedstring : public TQorExternalMethodOf<TQorEMNumToFormattedstring> {
public:
    QOR_STANDARD_METHOD_TEXTS("numtostring", "Numeric value\r\nFormatstring")
};

class TQorEMPower : public TQorExternalMethodOf<TQorEMPower> {
public:
    QOR_STANDARD_METHOD_TEXTS("power", "Base\r\nExponent")
};

class TQorEMGetCaseName : public TQorExternalMethodOf<TQorEMGetCaseName> {
public:
    QOR_STANDARD_METHOD_TEXTS("getcasename", "")
};

class TQorEMSetCaseName : public TQorExternalMethodOf<TQorEMSetCaseName> {
public:
    QOR_STANDARD_METHOD_TEXTS("setcasename", "New casename")
};

// Starts a program the model names, never through a shell and without arguments split
// from the text. A name that is no program is a document: it goes to the host's opener.
class TQorEMRunExternalProcess : public TQorExternalMethodOf<TQorEMRunExternalProcess> {
public:
    QOR_STANDARD_METHOD_TEXTS("runprocess", "Path,name,arguments\r\nfalse = do not wait")

    // Opens a document for the user; true when that worked.
    using TOpenDocumentHook = std::function<bool(const QString& FileName)>;
    // None (the default): a document is logged and not opened.
    static void SetOpenDocumentHook(TOpenDocumentHook Hook);
    static const TOpenDocumentHook& OpenDocumentHook();
};

class TQorEMSequence : public TQorExternalMethodOf<TQorEMSequence> {
public:
    QOR_STANDARD_METHOD_TEXTS("sequence", "Sequence name")
};

class TQorEMGetParamByName : public TQorExternalMethodOf<TQorEMGetParamByName> {
public:
    QOR_STANDARD_METHOD_TEXTS("getparambyname", "Name of parameter")

    const QString& ParamName() const { return FParamName; }
    void SetParamName(const QString& Value) { FParamName = Value; }
    const QString& ParamValue() const { return FParamValue; }
    void SetParamValue(const QString& Value) { FParamValue = Value; }

private:
    QString FParamValue;
    QString FParamName;
};

class TQorEMTitleCase : public TQorExternalMethodOf<TQorEMTitleCase> {
public:
    QOR_STANDARD_METHOD_TEXTS("titlecase", "Text")
};

class TQorEMTrim : public TQorExternalMethodOf<TQorEMTrim> {
public:
    QOR_STANDARD_METHOD_TEXTS("trim", "Text")
};

class TQorEMGetFullName : public TQorExternalMethodOf<TQorEMGetFullName> {
public:
    QOR_STANDARD_METHOD_TEXTS("getfullname", "")

    const QString& FullName() const { return FFullName; }
    void SetFullName(const QString& Value) { FFullName = Value; }

private:
    QString FFullName;
};

class TQorEMRegExMatch : public TQorExternalMethodOf<TQorEMRegExMatch> {
public:
    QOR_STANDARD_METHOD_TEXTS("regexmatch", "Text\r\nRegex")
};

class TQorEMRegExAllMatches : public TQorExternalMethodOf<TQorEMRegExAllMatches> {
public:
    QOR_STANDARD_METHOD_TEXTS("regexallmatches", "Text\r\nRegex")
};

class TQorEMCountGraph : public TQorExternalMethodOf<TQorEMCountGraph> {
public:
    QOR_STANDARD_METHOD_TEXTS("graphcount", "Graphname")
};

class TQorEMLatestIteration : public TQorExternalMethodOf<TQorEMLatestIteration> {
public:
    QOR_STANDARD_METHOD_TEXTS("latestiteration", "Graphname")
};

class TQorEMCreateGuid : public TQorExternalMethodOf<TQorEMCreateGuid> {
public:
    QOR_STANDARD_METHOD_TEXTS("createguid", "")
};

#undef QOR_STANDARD_METHOD_TEXTS
