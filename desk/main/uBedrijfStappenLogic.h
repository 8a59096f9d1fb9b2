// The workflow rules of the step frame that need no screen and no database: last results and
// edge conditions, deadlines and their texts, and the parsers of what a model leaves in "YOL"
// (assignments, postponement, case status codes).
#pragma once

#include "common/SysUtils.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace stappen {

// A last result cut into its items, upper-cased: "ja:nee" gives JA and NEE; at the first "&"
// the rest is dropped ("a&b" gives A).
QStringList SplitLastResult(const QString& Text);

// The overview's test of a state's condition against the items of its last result. Raises
// "checkcondition: condition '...' too complex!" for a condition with both "&" and ":".
bool checkcondition(const QString& Condition, const QStringList& List);

// Whether a leaving edge's condition matches the workflow result (both compared upper-cased),
// and the condition text that the new state keeps. A "&" condition lists alternatives; its
// state keeps the matched result, so that the overview offers the state it wrote.
bool MatchEdgeCondition(const QString& Condition, const QString& WorkflowResult, QString& Stored);

// A weekend date moved back to the Friday before (Saturday 1 day, Sunday 2).
TDateTime WeekendToFriday(TDateTime Value);
// Now + Days, a weekend moved back to the Friday.
TDateTime DeadlineFromDays(int Days, TDateTime Now);
// The deadline that the model's SetDeadline text gives for the edge code ("code:days" entries
// joined by "&"); Default when it names no positive number of days for exactly that code.
TDateTime DeadlineOverride(const QString& SetDeadline, const QString& EdgeCode, TDateTime Default,
                           TDateTime Now);

// "nog 3 dagen", "nog 1 dag", "dat is vandaag", "al 1 dag verstreken", "al 4 dagen verstreken".
QString DeadlineString(int Dagen);
// Whole days from Now to Value.
int DaysBetween(TDateTime Value, TDateTime Now);

// The codes of an assignment text, upper-cased, each ended by ":". Complete is false when the
// text has a rest without ":" (the codes before it still count).
QStringList SplitAssignments(const QString& Text, bool& Complete);
inline const char* const kAssignmentNoColon = "no ':' found in assignment (internal error)";

enum class TAssignmentKind { SP, HPRC, HP, DP, IP, MH, MTH, MRH, CTH, CRH, DIB, SXO, EDOCS, ZsUpdate, None };
struct TAssignment {
    TAssignmentKind Kind = TAssignmentKind::None;
    int Number = -1; // the product type or process after the code; -1 when not a number
};
// Which assignment a code is, in the dispatch order; SP with a text that is no number raises
// the conversion error.
TAssignment ClassifyAssignment(const QString& Code);

// The status and planned end date of an FO or ZS code ("FOAC12-3-2025": ACC, 12 March 2025);
// the date is Now when unreadable.
void ParseZsUpdate(const QString& Code, TDateTime Now, QString& Status, TDateTime& Datum);

struct TVerdaging {
    int Weeks = 0;
    bool HasProduktTypes = false;
    QList<int> ProduktTypes;
    QString Reason;
};
// "weeks:reason" or "weeks:types:reason" with types "1,3".
TVerdaging ParseVerdaging(const QString& Text);

// The term line's caption for a process (dates as day values; Opgeschort above 0 when
// suspended) and the days it counts for its colour.
QString TermijnCaption(TDateTime StartTermijn, TDateTime EindTermijn, double Opgeschort, TDateTime Now,
                       int& Dagen);

} // namespace stappen

namespace stappen {

// The subject search's alarm phases and their list colours (BGR values as the tables keep them).
enum TAlarmFase { afGeen = 0, afLaag = 1, afMiddel = 2, afHoog = 3 };
TAlarmFase AlarmFase(int Dagen, bool KorteTermijn);
unsigned AlarmFaseColorBGR(TAlarmFase Fase);

} // namespace stappen
