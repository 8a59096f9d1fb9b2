// The base of the tag translator's tests: the fixture database on both backends, a data
// module logged in as the fixture's normal user with product type 1, and a translation call
// for the fixture's company (or person) and running process.
#pragma once

#include "common/qordblib.h"
#include "desk/documents/uTekstTranslator.h"
#include "tests/domain/DomainTestBase.h"

#include <QDate>
#include <QVariant>

// Texts in failure messages.
inline void PrintTo(const QString& Text, std::ostream* Os)
{
    *Os << '"' << Text.toStdString() << '"';
}

// A NULL value for Ins.
inline const QVariant Null;

// The keys of a translation; the company letter of the running process by default.
struct TKeys {
    int SubPersoon = -1;
    int Bedrijf = testsupport::fixture::Bedrijf;
    int Subject = testsupport::fixture::SubjectBedrijf;
    int Proces = testsupport::fixture::ProcesLopend;
    int Gebied = testsupport::fixture::GebiedCentrum;
    bool Server = false;
    TTekstContext* Context = nullptr;
};

class TranslatorTest : public DomainTest {
public:
    void SetUp() override
    {
        DomainTest::SetUp();
        if (FMod)
            FMod->SetProductTypeNR(1);
    }

    static TKeys Persoon()
    {
        TKeys k;
        k.SubPersoon = testsupport::fixture::SubPersoon;
        k.Bedrijf = -1;
        k.Subject = testsupport::fixture::SubjectPersoon;
        k.Proces = -1;
        k.Gebied = testsupport::fixture::GebiedNoord;
        return k;
    }

    QString T(const QString& Tag) { return T(Tag, TKeys()); }
    QString T(const QString& Tag, const TKeys& K)
    {
        QString value = QStringLiteral("<niet gezet>");
        TranslateTag(Mod(), K.SubPersoon, K.Bedrijf, K.Subject, value, K.Server, K.Context, Tag, K.Gebied,
                     K.Proces);
        return value;
    }

    // Inserts a row: QDate values as date literals, everything else bound.
    void Ins(const QString& Table, const QStringList& Columns, const QList<QVariant>& Values)
    {
        QStringList values;
        TSqlParams params;
        for (int i = 0; i < Values.size(); ++i) {
            const QVariant& v = Values[i];
            if (v.metaType().id() == QMetaType::QDate) {
                const QDate d = v.toDate();
                values << DateTimeToSQL(EncodeDate(d.year(), d.month(), d.day()), dtOracle);
            } else if (v.isNull())
                values << QStringLiteral("NULL");
            else {
                values << QStringLiteral(":v%1").arg(i);
                params.append({QStringLiteral("v%1").arg(i), v});
            }
        }
        Db().ExecuteSQLStatement(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(Table, Columns.join(u','), values.join(u',')),
                                 params);
    }
    static QString DateSql(int y, int m, int d) { return DateTimeToSQL(EncodeDate(y, m, d), dtOracle); }
};

#define TRANSLATOR_SUITE(Suite) DOMAIN_SUITE(Suite)
