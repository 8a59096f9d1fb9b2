// The built-in function through which a rule reads what the user is typing for a question
// before the answer is accepted.
#pragma once

#include "QorEngine/functions/uExternalMethod.h"

class TQorEMIUseEditedValue : public TQorExternalMethodOf<TQorEMIUseEditedValue> {
public:
    static QString Name() { return QStringLiteral("editedvalue"); }
    static QString HelpText();
    static QString Example();
    static QString ParameterList() { return QStringLiteral("dataname"); }
    void Initialize() override;
    void Execute(const TQorParameters& Parameters, QString& Result) override;
};
