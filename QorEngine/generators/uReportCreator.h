// The case report: the path of a case (the nodes the interview passed, in order) written
// as XML, per node the question screen shown with its questions, texts and answers and the
// node's data list; an optional XSLT stylesheet turns the report into another text.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <memory>
#include <vector>

class TDataCase;
class TGroup;
class TmodGroups;
class TNode;
class TPathItem;
class TQorEngine;
class TReportWriter;
class TStateIOStream;

class TReportCreator {
public:
    TReportCreator();
    ~TReportCreator();
    TReportCreator(const TReportCreator&) = delete;
    TReportCreator& operator=(const TReportCreator&) = delete;

    TDataCase* Datacase() const { return FDatacase; }
    // Not owned; also takes the case's path list and persistent jump list.
    void SetDatacase(TDataCase* Value);

    // Appends the report of the current data case to html, one line each. Groups none uses
    // the creator's own (empty) groups object; an empty filter reports every graph; a
    // stylesheet file that does not exist leaves the report untransformed, one that does
    // replaces the lines with its result.
    void StartExtraction(TmodGroups* Groups, const QString& ModelDescription,
                         const QString& ReportGraphFilter, const QString& OptionalXSL, TStringList& html);
    // The report of a running engine's case.
    void Extract(TQorEngine* Engine, const QString& ModelDescription, const QString& ReportGraphFilter,
                 const QString& OptionalXSL, TStringList& html);
    // The report of a case file ("<model>.<case id>.cas" beside its model); nothing when the
    // file does not exist.
    void Extract(const QString& ModelDescription, const QString& CasusName, const QString& ReportGraphFilter,
                 const QString& OptionalXSL, TStringList& html);

private:
    void WriteGroup(TReportWriter& W, TNode* Node, TGroup* Group);
    bool GroupWasShown(TNode* Node, TGroup* Group);

    TDataCase* FDatacase = nullptr;
    std::unique_ptr<TStateIOStream> FModStateIO;
    std::unique_ptr<TmodGroups> FOwnGroups;
    TmodGroups* FModGroups = nullptr;
    const std::vector<std::unique_ptr<TPathItem>>* FPathlist = nullptr;
    const TStringList* FJumplist = nullptr;
};
