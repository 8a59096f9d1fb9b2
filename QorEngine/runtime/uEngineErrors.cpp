// The table of the engine's numbered error texts.
#include "QorEngine/runtime/uEngineErrors.h"

#include <array>

namespace {

// Holds a compile-time table that maps each engine error identifier to its four-digit code and its
// Dutch message template, and implements the exception that carries the identifier. The numeric
// value of the identifier is the row number in the table, so two static assertions tie the order
// and the length of the table to the enumeration. EngineErrorText and EngineErrorCode both read
// their row through Entry. RaiseEngineError fetches the text that way, has Format fill in the
// arguments if there are some, and throws an EEngineError with the finished message.
struct TEngineErrorEntry {
    // The look-up goes by position and does not read this field. It is here so that
    // TableInEnumOrder can prove that the row stands at the place of its own identifier.
    TEngineError Id;
    // The code cannot be derived from the row number, because the numbering has gaps (1015 is
    // followed by 1017), and it cannot serve as a key either, because e1027MoveMissingNode and
    // e1027DataIndex share 1027.
    int Code;
    // A template for Format: its %s and %d have to agree in number, order and kind with the
    // arguments given to RaiseEngineError. The text spells out the code once more and neither
    // assertion compares the two, so renumbering an error means changing both.
    const char* Text;
};

// In the order of the enumeration; checked by the look-up below.
constexpr std::array kEngineErrors{
    TEngineErrorEntry{TEngineError::e1001GroupLoop, 1001, "Error 1001; %s, oneindige loop gedetecteerd!"},
    TEngineErrorEntry{TEngineError::e1002StatementLoop, 1002,
                      "Error 1002; %s; Oneindige herhaling gedetecteerd!"},
    TEngineErrorEntry{TEngineError::e1003GotoFailed, 1003,
                      "Error 1003; %s; Goto is mislukt (er is geen node gevonden bij index %d)"},
    TEngineErrorEntry{TEngineError::e1004CallNoGraph, 1004,
                      "Error 1004; %s; Aanroep naar graph faalt op statementindex %d"},
    TEngineErrorEntry{
        TEngineError::e1005CallGraphMissing, 1005,
        "Error 1005; %s; Aanroep naar graph faalt, want geen graph gevonden voor graphindex %d, "
        "iteratie %d"},
    TEngineErrorEntry{TEngineError::e1006VariableTranslation, 1006,
                      "Error 1006; %s; variabele vertaling faalt in statementindex %d"},
    TEngineErrorEntry{TEngineError::e1007VariableNotFound, 1007,
                      "Error 1007; %s; sourceindex %d, variable\\naam %s van node %s.%s niet gevonden"},
    TEngineErrorEntry{
        TEngineError::e1008NoDataset, 1008,
        "Error 1008; %s; Toevoegen van een regel aan een dataset faalt, want er is geen dataset "
        "in variabele %s"},
    TEngineErrorEntry{
        TEngineError::e1009DatasetCellNotFound, 1009,
        "Error 1009; %s; Waarde aanpassen in de dataset %s is niet gelukt, want node %s en data "
        "%s zijn niet gevonden"},
    TEngineErrorEntry{TEngineError::e1010DatasetManipulation, 1010,
                      "Error 1010; %s; Dataset manipulatie faalt, %s.%s.%s. De foutmelding is %s"},
    TEngineErrorEntry{TEngineError::e1011TargetNotFound, 1011,
                      "Error 1011; %s; sourceindex %d, de variabele van de node %s.%s is niet gevonden"},
    TEngineErrorEntry{TEngineError::e1012RowGraphUndefined, 1012,
                      "Error 1012; %s; Dataset %s is van het type %s, maar die graph is niet gedefinieerd in "
                      "het model, daarom kan geen rij worden toegevoegd"},
    TEngineErrorEntry{
        TEngineError::e1013NotADataset, 1013,
        "Error 1013; %s; De dataset %s blijkt helemaal geen dataset te zijn, daarom kan geen rij "
        "worden toegevoegd"},
    TEngineErrorEntry{TEngineError::e1014NoCasusID, 1014, "Error 1014; TQorEngine.GetCasusID is nil"},
    TEngineErrorEntry{TEngineError::e1015UserData, 1015,
                      "Error 1015; %s Een fout is opgetreden tijdens het verwerken van de gebruikersdata; "},
    TEngineErrorEntry{TEngineError::e1017PathListEmpty, 1017, "Error 1017; interne fout; padlijst is leeg."},
    TEngineErrorEntry{
        TEngineError::e1018JumpBackNoGroup, 1018,
        "Error 1018; interne fout; Jumpback vindt de eerste groep niet (waarschijnlijk logische "
        "padfout)."},
    TEngineErrorEntry{TEngineError::e1019PathListEmpty, 1019, "Error 1019; interne fout; padlijst is leeg."},
    TEngineErrorEntry{TEngineError::e1020IndexOutOfBounds, 1020,
                      "Error 1020; De gevraagde index %d van de lijst %s valt buiten de grenzen"},
    TEngineErrorEntry{TEngineError::e1021JumpForwardLoop, 1021,
                      "Error 1021; %s, jumpforward: oneindige loop gedetecteerd!"},
    TEngineErrorEntry{TEngineError::e1021UnknownMethod, 1021,
                      "Error 1021; De methode die wordt toegevoegd bestaat niet"},
    TEngineErrorEntry{TEngineError::e1022NoDataCase, 1022, "Error 1022; Datacase is niet aangeboden"},
    TEngineErrorEntry{TEngineError::e1023GraphNotFound, 1023, "Error 1023; %s; Graph '%s' niet gevonden"},
    TEngineErrorEntry{TEngineError::e1025NoParentNode, 1025, "Error 1025; Er is geen ouder-node"},
    TEngineErrorEntry{TEngineError::e1026ChildIndexOutOfBounds, 1026,
                      "Error 1026; De gevraagde index %d van de lijst %s valt buiten de grenzen"},
    TEngineErrorEntry{TEngineError::e1027MoveMissingNode, 1027,
                      "Error 1027; verplaatsen van een niet bestaande node is niet mogelijk"},
    TEngineErrorEntry{TEngineError::e1028InsertNotImplemented, 1028,
                      "Error 1028; naInsert is niet geimplementeerd"},
    TEngineErrorEntry{TEngineError::e1029MoveToMissingNode, 1029,
                      "Error 1029; verplaatsen naar een niet bestaande node is niet mogelijk"},
    TEngineErrorEntry{TEngineError::e1027DataIndex, 1027, "Error 1027: dataindex -1"},
    TEngineErrorEntry{TEngineError::e1028CaseFileMissing, 1028,
                      "Error 1028; Kan het casusbestand '%s' niet vinden"},
    TEngineErrorEntry{
        TEngineError::e1029CaseVersion, 1029,
        "Error 1029; Bij het laden van de casus %s: Deze heeft als technische versie %s, terwijl "
        "het versie %s zou moeten zijn"},
    TEngineErrorEntry{
        TEngineError::e1030StreamVersion, 1030,
        "Error 1030; Bij het lezen van de datastroom: Deze heeft als technische versie %s, terwijl "
        "het versie %s zou moeten zijn"},
    TEngineErrorEntry{
        TEngineError::e1031EnvironmentVersion, 1031,
        "Error 1031; Bij het lezen van de omgeving van de datastroom: Deze heeft als technische "
        "versie %s, terwijl het versie %s zou moeten zijn"},
    TEngineErrorEntry{TEngineError::e1032GroupsVersion, 1032,
                      "Error 1032; Bij het lezen van interfacegroupen van de datastroom: Deze heeft als "
                      "technische versie %s, terwijl het versie %s zou moeten zijn"},
    TEngineErrorEntry{TEngineError::e1033FileMissing, 1033, "Error 1033; Kan het bestand '%s' niet vinden"},
    TEngineErrorEntry{
        TEngineError::e1034MetaStreamVersion, 1034,
        "Error 1034;  Bij het lezen van metastroom van %s: Deze heeft als technische versie %s, "
        "terwijl het versie %s zou moeten zijn"},
    TEngineErrorEntry{TEngineError::e1035FileMissing, 1035, "Error 1035; Kan het bestand '%s' niet vinden"},
    TEngineErrorEntry{TEngineError::e1036ModelMissing, 1036, "Error 1036; kan model '%s' niet vinden"},
    TEngineErrorEntry{
        TEngineError::e1037ModelVersion, 1037,
        "Error 1037; Bij het laden van model %s: Deze heeft als technische versie %s, terwijl het "
        "versie %s zou moeten zijn"},
    TEngineErrorEntry{
        TEngineError::e1038SourceVersion, 1038,
        "Error 1038; Bij het laden van broncode: Deze heeft als technische versie %s, terwijl het "
        "versie %s zou moeten zijn"},
    TEngineErrorEntry{TEngineError::e1039ElementEnd, 1039,
                      "Error 1039; element %s (met de attributen %s) eindigt met %s"},
    TEngineErrorEntry{
        TEngineError::e1040MoveInterfaceSet, 1040,
        "Error 1040; TGroup.MoveInterfaceSet: kan de interface niet verplaatsen naar positie -1"},
    TEngineErrorEntry{TEngineError::e1041EnumerationIndex, 1041,
                      "Error 1041; TEnumeration.GetValue: index valt buiten de minimale en maximale waarde "
                      "%d<%d<%d"},
    TEngineErrorEntry{TEngineError::e1042NodeNotFound, 1042,
                      "Error 1042; Kan geen geldige node met sourceindex %d niet vinden"},
    TEngineErrorEntry{TEngineError::e1050InterfaceFailed, 1050, "Error 1050; interface faalt"},
    TEngineErrorEntry{TEngineError::e2001IndexOutOfBounds, 2001,
                      "Error 2001; De gevraagde index %d van de lijst %s valt buiten de grenzen"},
    TEngineErrorEntry{TEngineError::e2002NoInterfaceGroup, 2002,
                      "Error 2002; %s; data %s (index %d) levert geen interfacegroup op"},
    TEngineErrorEntry{TEngineError::e2003InterfaceTypeMissing, 2003,
                      "Error 2003; %s; Kan type interface niet vinden... (%s, %s)"},
    TEngineErrorEntry{TEngineError::e2004InterfaceMissing, 2004,
                      "Error 2004; %s; de %de interface van de group %s blijkt niet te bestaan?"},
    TEngineErrorEntry{TEngineError::e2005NoGroupAfterWait, 2005,
                      "Error 2005; %s; modInterfaces.GetDataAfterWait; geen interfacegroep gevonden"},
    TEngineErrorEntry{TEngineError::e2006NoNodeAfterWait, 2006,
                      "Error 2006; %s; modInterfaces.GetDataAfterWait; geen datanode gevonden"},
    TEngineErrorEntry{TEngineError::e2007NoInterfaces, 2007,
                      "Error 2007; er zijn geen interfaces gedefinieerd"},
    TEngineErrorEntry{TEngineError::e2008StoppedWithoutInterfaces, 2008,
                      "Error 2008; model is gestopt zonder dat er interfaces zijn gebruikt."},
};

// Being constexpr, it is worked out by the compiler inside the assertion below and costs nothing
// at run time.
constexpr bool TableInEnumOrder()
{
    // The enumerators have no explicit values, so they count up from 0 without gaps and can be
    // compared with the position. If the rows of e1002StatementLoop and e1003GotoFailed were
    // swapped, the loop would stop at position 1, where it finds the value 2.
    for (std::size_t i = 0; i < kEngineErrors.size(); ++i)
        if (static_cast<std::size_t>(kEngineErrors[i].Id) != i)
            return false;
    // Getting here proves that the rows present are in their places, but not that the table is
    // complete: a row left out at the very end would go unnoticed. The size assertion covers that
    // case.
    return true;
}
// Without this check a row inserted in the wrong place would still compile, and Entry would then
// hand out the text and the code of a neighbouring error.
static_assert(TableInEnumOrder(), "the error table must follow the enumeration");
// The end of the enumeration is known here just through the name of its last member, which has the
// value 52 and so asks for 53 rows. An identifier added after it has to be named here in its
// place, together with its new row.
static_assert(kEngineErrors.size() ==
              static_cast<std::size_t>(TEngineError::e2008StoppedWithoutInterfaces) + 1);

// Finds the row by indexing, without a search or a range check, so Id must be one of the declared
// enumerators and not a number cast to the type. The reference points into static storage and
// stays valid as long as the program runs.
const TEngineErrorEntry& Entry(TEngineError Id)
{
    // For example, e1017PathListEmpty has the value 15, since fifteen identifiers come before it,
    // and so picks row 15, whose code is 1017.
    return kEngineErrors[static_cast<std::size_t>(Id)];
}

} // namespace

// Expects a finished message: placeholders still in it are not filled in here. RaiseEngineError
// prepares the text with EngineErrorMessage before it constructs the exception.
EEngineError::EEngineError(TEngineError Id, const QString& message)
    : Exception(message, QStringLiteral("EEngineError")), FId(Id)
{}

// Looks the number up from the stored identifier, so it cannot disagree with the table. A handler
// that has to tell apart two errors sharing a code, such as the two with 1021, must compare Id()
// instead.
int EEngineError::Code() const
{
    return EngineErrorCode(FId);
}

// EngineErrorMessage returns this text unchanged when it gets no arguments, so an error whose
// template has placeholders shows them literally if it is raised without arguments.
QString EngineErrorText(TEngineError Id)
{
    // The bytes of the literal are decoded as UTF-8, so a letter outside ASCII that is added to
    // the table has to be stored in that encoding.
    return QString::fromUtf8(Entry(Id).Text);
}

// Needs just the identifier and no exception object; EEngineError::Code goes through here too, so
// there is one route to the number.
int EngineErrorCode(TEngineError Id)
{
    return Entry(Id).Code;
}
