// The rules of the subject window and the company dossier that need no widget: the caption,
// the dossier height, the fee period text and amount, the penalty amounts, the tree's
// pruning and the pair of "current data" check boxes.
#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace subjectregels {

// "Bedrijf '<name>'".
QString BedrijfNaamCaption(const QString& Bedrijfsnaam);
// The window caption: the base, with the message unless it is empty or "ok" in any case.
QString BedrijfCaption(const QString& BedrijfNaam, const QString& Melding);
// The caption while a model runs in debug mode (the file and node joined as they come).
QString DraaitCaption(const QString& BedrijfNaam, const QString& Running);

// The dossier's height 100 ms after showing: what the overview needs, at least the stored
// preference (0 = none) and then at most the client height less 100.
int DossierHoogte(int Nodig, int Voorkeur, int ClientHoogte);

// Dutch month name, 1 = "januari".
QString MaandNaam(int Maand);
// The period text of a fee row.
QString PeriodeTekst(const QDate& Start, const std::optional<QDate>& Eind);

// Money in ten-thousandths, so cents and tariffs stay exact.
using TBedrag = qint64;
constexpr TBedrag BedragPerEenheid = 10000;
// A number typed in a setting or a tariff, read leniently ("12,5", " 50 ", "" = 0).
TBedrag LeesBedrag(const QString& Tekst);
// Hundredths of a year: (days end - start + 1) * 100 / 365 truncated; 100 without an end.
int JaarFactor(const QDate& Start, const std::optional<QDate>& Eind);
// The computed fee: (base + count * tariff) * factor, truncated to cents; answers cents.
qint64 BerekendeLeges(TBedrag Basis, int Aantal, TBedrag Tarief, int JaarFactorHonderdsten);
// "%8.2f" of cents.
QString LegesTekst(qint64 Centen);
// Cents as at most two decimals without trailing zeros ("0" for NULL).
QString LodBedragTekst(const std::optional<qint64>& Centen);

// The dossier's pages by tree node text (the table); -1 for a node without a page.
int PaginaVanKnoop(const QString& Tekst, bool Evenementen);
// Whether a node stays in the tree. Recht answers the user's right on a page number.
bool KnoopBlijft(const QString& Tekst, bool Evenementen, int Ondernemingsvorm,
                 const std::function<int(int)>& Recht);

// The pair of boxes after CheckToonVraagInfo.
struct TVinkjes {
    bool Zichtbaar = false;
    bool Aangevinkt = true;
};
TVinkjes BepaalVinkjes(int GesBedrijfID, bool OverzichtMetVergunning);

// Remarks are stored with every single quote doubled.
QString BijzonderhedenOpslaan(const QString& Tekst);
QString BijzonderhedenLezen(const QString& Opgeslagen);

} // namespace subjectregels
