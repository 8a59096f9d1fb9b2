#include "common/uYolUtil.h"

#include "common/SysUtils.h"

#include <QRegularExpression>

void NormalizePostcodeString(const QString& Input, QString& Cijfers, QString& Letters, QString& Postcode,
                             bool WithSpace, bool Strict)
{
    static const QRegularExpression lenient(QStringLiteral("^([0-9]{0,4})[0-9]* ?([a-zA-Z]{0,2})[a-zA-Z]*$"));
    static const QRegularExpression strict(QStringLiteral("^([0-9]{4}) ?([a-zA-Z]{2})$"));
    Cijfers.clear();
    Letters.clear();
    Postcode.clear();
    const QRegularExpressionMatch m = (Strict ? strict : lenient).match(Trim(Input));
    if (!m.hasMatch()) {
        if (Strict)
            throw Exception(
                QStringLiteral("NormalizePostcodeString: input is geen geldige postcode (%1)").arg(Input));
        return;
    }
    Cijfers = m.captured(1);
    Letters = UpperCase(m.captured(2));
    Postcode = Cijfers + (WithSpace ? QStringLiteral(" ") : QString()) + Letters;
}
