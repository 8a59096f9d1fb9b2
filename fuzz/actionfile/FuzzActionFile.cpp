// libFuzzer target for the document updater's action files: the input is the one update file
// in "docupdate". The status list reads it or names the error; an action taken is saved as
// "bezig", and a file so saved must read again when its status is written back.
#include "fuzz/FuzzFiles.h"

#include "common/qorlibFiles.h"
#include "tools/docupdate/dmDocUpdate.h"

#include <QDir>
#include <cstdio>
#include <cstdlib>

namespace {

// The modules once per process; the database is never opened, as no action is carried out.
jovdocupdate::TmodDocUpdate& DocUpdate()
{
    static TmodDatabase* database = new TmodDatabase;
    static jovupdate::TmodData* data = new jovupdate::TmodData(*database);
    static jovdocupdate::TmodDocUpdate* doc = [] {
        auto* made = new jovdocupdate::TmodDocUpdate(*database, *data);
        made->SetProgramDir(FuzzFolder().path());
        return made;
    }();
    return *doc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    jovdocupdate::TmodDocUpdate& doc = DocUpdate();
    DeleteFolder(doc.DocUpdateDir());
    QDir().mkpath(doc.DocUpdateDir());
    const QString path = QDir(doc.DocUpdateDir()).filePath(QStringLiteral("a.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(data), qsizetype(size)) != qsizetype(size)) {
        std::fprintf(stderr, "fuzz_actionfile: cannot write %s\n", qPrintable(path));
        std::abort();
    }
    file.close();
    FuzzRead("fuzz_actionfile", [&] {
        QStringList status;
        doc.SchrijfStatus(status);
        jovdocupdate::TXMLDocumentActie actie;
        if (doc.TakeNextOpenAction(actie) && actie.nummer > 0 && !doc.WriteActionStatus(actie.nummer, true)) {
            std::fprintf(stderr, "fuzz_actionfile: a file saved with an action taken no longer reads\n");
            std::abort();
        }
    });
    return 0;
}
