// The engine's numbered errors: one table of texts and one way to raise them, so that
// every part of the engine reports "Error <code>; ..." in the same shape.
#pragma once

#include "common/Exception.h"
#include "common/SysUtils.h"

// One identifier per text; some codes serve two texts (1021, 1027, 1028, 1029).
enum class TEngineError {
    e1001GroupLoop,
    e1002StatementLoop,
    e1003GotoFailed,
    e1004CallNoGraph,
    e1005CallGraphMissing,
    e1006VariableTranslation,
    e1007VariableNotFound,
    e1008NoDataset,
    e1009DatasetCellNotFound,
    e1010DatasetManipulation,
    e1011TargetNotFound,
    e1012RowGraphUndefined,
    e1013NotADataset,
    e1014NoCasusID,
    e1015UserData,
    e1017PathListEmpty,
    e1018JumpBackNoGroup,
    e1019PathListEmpty,
    e1020IndexOutOfBounds,
    e1021JumpForwardLoop,
    e1021UnknownMethod,
    e1022NoDataCase,
    e1023GraphNotFound,
    e1025NoParentNode,
    e1026ChildIndexOutOfBounds,
    e1027MoveMissingNode,
    e1028InsertNotImplemented,
    e1029MoveToMissingNode,
    e1027DataIndex,
    e1028CaseFileMissing,
    e1029CaseVersion,
    e1030StreamVersion,
    e1031EnvironmentVersion,
    e1032GroupsVersion,
    e1033FileMissing,
    e1034MetaStreamVersion,
    e1035FileMissing,
    e1036ModelMissing,
    e1037ModelVersion,
    e1038SourceVersion,
    e1039ElementEnd,
    e1040MoveInterfaceSet,
    e1041EnumerationIndex,
    e1042NodeNotFound,
    e1050InterfaceFailed,
    e2001IndexOutOfBounds,
    e2002NoInterfaceGroup,
    e2003InterfaceTypeMissing,
    e2004InterfaceMissing,
    e2005NoGroupAfterWait,
    e2006NoNodeAfterWait,
    e2007NoInterfaces,
    e2008StoppedWithoutInterfaces,
};

// The numbered error raised by the engine; Code() is the four-digit number.
class EEngineError : public Exception {
public:
    EEngineError(TEngineError Id, const QString& message);
    TEngineError Id() const { return FId; }
    int Code() const;

private:
    TEngineError FId;
};

// The unformatted text of the table ("Error 1020; De gevraagde index %d ...").
QString EngineErrorText(TEngineError Id);
// The four-digit number of an error.
int EngineErrorCode(TEngineError Id);

// The text with its arguments filled in by the kernel's Format.
template <typename... A> QString EngineErrorMessage(TEngineError Id, const A&... args)
{
    if constexpr (sizeof...(A) == 0)
        return EngineErrorText(Id);
    else
        return Format(EngineErrorText(Id), args...);
}

template <typename... A> [[noreturn]] void RaiseEngineError(TEngineError Id, const A&... args)
{
    throw EEngineError(Id, EngineErrorMessage(Id, args...));
}
