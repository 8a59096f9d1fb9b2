// The files of the information sources: the binary ".mdlis" form and the ".xmlis" XML form.
#include "QorEngine/infosource/dmQorInfoSource.h"

#include "QorEngine/infosource/uQorInfoSource.h"
#include "QorEngine/model/uEngineStream.h"
#include "common/Exception.h"
#include "common/UserInteraction.h"
#include "common/qorxmllib.h"
#include "common/uLog.h"
#include "common/uQorXml.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Exceptions of the program carry their message as a QString, so it is taken unchanged; other
// standard exceptions only offer what(), whose bytes are read in the local 8-bit encoding. The
// pointer form of dynamic_cast gives null for those instead of throwing.
QString MessageOf(const std::exception& E)
{
    if (const auto* e = dynamic_cast<const Exception*>(&E))
        return e->Message();
    return QString::fromLocal8Bit(E.what());
}

// The file name with its extension (from the last dot after the folder) replaced.
QString ChangeExtension(const QString& FileName, const QString& Extension)
{
    // A dot counts only when it stands after the last slash. "/data.v2/model" has its slash at 8
    // and its dot at 5, so the extension is appended; "/data.v2/model.old" has its last dot at 14,
    // so ".old" is replaced. With neither character both positions are -1 and the extension is
    // appended too.
    const qsizetype slash = FileName.lastIndexOf(u'/');
    const qsizetype dot = FileName.lastIndexOf(u'.');
    return (dot > slash ? FileName.left(dot) : FileName) + Extension;
}

// Shared by the binary and the XML writers, which report here instead of raising to their caller.
void ReportWriteFailure(const QString& Message)
{
    UserInteraction().ShowError(Message);
    Log().AddLog(ltError, QStringLiteral("Big woops : ") + Message);
}

// The stream holds no field names: ReadSections must take the values in exactly this order and
// with the same types. A change here needs the same change there, and a new technical version,
// since that string is how a reader tells the layouts apart.
void WriteSections(TEngineWriter& W, TQorInformationSource& Source)
{
    W.WriteSectionStart(InfoSourceTechnicalVersion);
    W.WriteString(Source.ModelName());
    W.WriteFloat(Source.Version());

    W.WriteListBegin();
    // The count goes ahead of the items because the reader loops by it. The sources are flat runs
    // of four values, while each group and each link below gets a list of its own.
    W.WriteInteger(Source.ISSourceCount());
    for (int i = 0; i < Source.ISSourceCount(); ++i) {
        const TISSource* s = Source.GetISSource(i);
        W.WriteString(s->Description);
        W.WriteFloat(s->Version);
        // Enumerators are stored as their numbers and cast back on reading, so renumbering
        // TSourceType or TISLinkType would change the meaning of existing files.
        W.WriteInteger(s->SourceType);
        W.WriteString(s->SourceParameters);
    }
    W.WriteListEnd();

    W.WriteListBegin();
    W.WriteInteger(Source.ISGroupCount());
    for (int i = 0; i < Source.ISGroupCount(); ++i) {
        const TISGroup* g = Source.GetISGroup(i);
        W.WriteListBegin();
        W.WriteString(g->GUID());
        W.WriteString(g->Text());
        W.WriteString(g->SourceName());
        // The links are nested in the list of their group, after its three strings; a group
        // without links still writes its count of 0.
        W.WriteInteger(g->ISLinkCount());
        for (int j = 0; j < g->ISLinkCount(); ++j) {
            const TISLink* l = g->GetISLink(j);
            W.WriteListBegin();
            W.WriteString(l->GUID());
            W.WriteString(l->LinkParameter());
            W.WriteString(l->Description());
            W.WriteInteger(l->LinkType());
            W.WriteString(l->SourceName());
            W.WriteString(l->SourceParameter());
            W.WriteInteger(l->SourceType());
            W.WriteListEnd();
        }
        W.WriteListEnd();
    }
    W.WriteListEnd();

    // Room for later additions: (name, number) pairs, none so far.
    W.WriteListBegin();
    // ReadSections already loops over this count and drops the pairs, so a file that has some
    // still loads under the same technical version.
    W.WriteInteger(0);
    W.WriteListEnd();
}

// Adds to what Source already holds and clears nothing, so the caller should pass an emptied
// source. A raise halfway leaves the items read up to then.
void ReadSections(TEngineReader& R, TQorInformationSource& Source)
{
    R.ReadSignature();
    R.ReadListBegin();
    const QString version = R.ReadString();
    // The version must match exactly; older forms are not converted. The check comes before the
    // first setter, so a file with another version leaves Source as it was.
    if (version != InfoSourceTechnicalVersion)
        throw EReadError(
            Format(QStringLiteral("Loading informationsource file: Reading technical version %s, "
                                  "while expected technical version %s"),
                   version, InfoSourceTechnicalVersion));
    // The name stored in the file replaces the one Source had, and SaveInfoSource later builds its
    // file name from it.
    Source.SetModelName(R.ReadString());
    Source.SetVersion(R.ReadFloat());

    R.ReadListBegin();
    const int sourceCount = R.ReadCount();
    for (int i = 0; i < sourceCount; ++i) {
        TISSource* s = Source.AddISSource();
        s->Description = R.ReadString();
        s->Version = R.ReadFloat();
        s->SourceType = TSourceType(R.ReadInteger());
        s->SourceParameters = R.ReadString();
    }
    R.ReadListEnd();

    R.ReadListBegin();
    const int groupCount = R.ReadCount();
    for (int i = 0; i < groupCount; ++i) {
        R.ReadListBegin();
        // An empty GUID in the file makes AddISGroup create a new one; AddISLink does the same for
        // links.
        TISGroup* g = Source.AddISGroup(R.ReadString());
        g->SetText(R.ReadString());
        g->SetSourceName(R.ReadString());
        const int linkCount = R.ReadCount();
        for (int j = 0; j < linkCount; ++j) {
            R.ReadListBegin();
            TISLink* l = g->AddISLink(R.ReadString());
            l->SetLinkParameter(R.ReadString());
            l->SetDescription(R.ReadString());
            l->SetLinkType(TISLinkType(R.ReadInteger()));
            l->SetSourceName(R.ReadString());
            l->SetSourceParameter(R.ReadString());
            l->SetSourceType(TSourceType(R.ReadInteger()));
            R.ReadListEnd();
        }
        R.ReadListEnd();
    }
    R.ReadListEnd();

    R.ReadListBegin();
    const int extraCount = R.ReadCount();
    for (int i = 0; i < extraCount; ++i) {
        // Both values of a pair must be read, though nothing uses them, to bring the reader to the
        // end of the list.
        R.ReadString();
        R.ReadInt64();
    }
    R.ReadListEnd();
}

// False after showing and logging the failure.
bool WriteChecked(QIODevice* Stream, TQorInformationSource* Source)
{
    Log().AddLog(ltDebug, QStringLiteral("Saving Model"));
    try {
        // Checked inside the try, so a null argument is shown, logged and returned as false like a
        // failed write.
        QorAssert(Stream && Source, QStringLiteral("Assertion failure"));
        TEngineWriter writer;
        // Everything is encoded and compressed in memory first, so a failure in either step leaves
        // Stream without a single byte written.
        WriteSections(writer, *Source);
        const QByteArray data = CompressEngineStream(writer.Buffer());
        // A short write counts as a failure as well as the -1 of an error.
        if (Stream->write(data) != data.size())
            throw EFileError(Stream->errorString());
        return true;
    } catch (const std::exception& e) {
        ReportWriteFailure(MessageOf(e));
        return false;
    }
}

// Returns the new element, already linked under Parent, so that the caller can hang its children
// on it.
xmlNodePtr AddElement(TQorXml& Doc, xmlNodePtr Parent, const QString& Name)
{
    return xmlAddChild(Parent, Doc.CreateNode(Name));
}

} // namespace

// --- binary form --------------------------------------------------------------------

bool LoadISFile(const QString& FileName, TQorInformationSource* Source)
{
    // isFile is also false for a folder, so that gets the "Cannot find" message. A missing or
    // unopenable file raises, while damaged content only makes the result false; callers have to
    // deal with both.
    if (!QFileInfo(FileName).isFile())
        throw EFileError(Format(QStringLiteral("Cannot find informationsource file '%s'"), FileName));
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(Format(QStringLiteral("Cannot open file \"%s\". %s"), FileName, file.errorString()));
    return ReadISStream(&file, Source);
}

bool ReadISStream(QIODevice* Stream, TQorInformationSource* Source)
{
    try {
        QorAssert(Stream && Source, QStringLiteral("Assertion failure"));
        // The stream is read from its current position to its end and unpacked before any value is
        // parsed. Unpacking stands inside the try, so its failures also end as a logged false.
        TEngineReader reader(DecompressEngineStream(Stream->readAll()));
        ReadSections(reader, *Source);
        return true;
    } catch (const std::exception& e) {
        // Only logged, whereas failed writes are shown to the user as well.
        Log().AddLog(ltError, QStringLiteral("Big woops : ") + MessageOf(e));
        return false;
    }
}

void SaveISFile(const QString& FileName, TQorInformationSource* Source)
{
    // Through a temporary file, so a failed save leaves the file that was there.
    QSaveFile file(ChangeExtension(FileName, QStringLiteral(".mdlis")));
    if (!file.open(QIODevice::WriteOnly)) {
        ReportWriteFailure(
            Format(QStringLiteral("Cannot create file \"%s\". %s"), file.fileName(), file.errorString()));
        return;
    }
    // WriteChecked has already reported its failure, so only the temporary file has to be given up
    // here.
    if (!WriteChecked(&file, Source)) {
        file.cancelWriting();
        return;
    }
    // The commit is what puts the temporary file in place of the old one. It can still fail after
    // every byte was written, and nothing has reported that yet.
    if (!file.commit())
        ReportWriteFailure(
            Format(QStringLiteral("Cannot create file \"%s\". %s"), file.fileName(), file.errorString()));
}

void WriteISStream(QIODevice* Stream, TQorInformationSource* Source)
{
    // The result is dropped: the user has seen the failure, but the caller gets no sign of it.
    WriteChecked(Stream, Source);
}

// --- XML form -----------------------------------------------------------------------

bool LoadISXML(const QString& FileName, TQorInformationSource* Source)
{
    // Outside any try, so a null Source raises here, unlike in ReadISStream, where it gives false.
    QorAssert(Source != nullptr, QStringLiteral("Assertion failure"));
    TQorXml doc;
    doc.Load(FileName);
    xmlNodePtr information = doc.SelectSingleNode(QStringLiteral("/informationsource/information"));
    if (!information)
        return false;
    const QString version = GetXMLChildText(information, "technicalversion");
    // Compared before anything is stored, so a file of another version leaves Source unchanged.
    if (version != InfoSourceTechnicalVersion) {
        const QString message =
            Format(QStringLiteral("Loading informationsource file %s with techversion %s, needs %s"),
                   FileName, version, InfoSourceTechnicalVersion);
        Log().AddLog(ltError, message);
        UserInteraction().ShowError(message);
        return false;
    }
    Source->SetVersion(GetXMLNodeFloat(FindXMLChild(information, "version")));

    // The path finds the first source element, and the walk then takes every following element
    // sibling without looking at its name. The sources element may therefore hold nothing but
    // source elements; the same goes for groups below.
    for (xmlNodePtr n = doc.SelectSingleNode(QStringLiteral("/informationsource/sources/source")); n;
         n = xmlNextElementSibling(n)) {
        TISSource* s = Source->AddISSource();
        s->Description = GetXMLChildText(n, "description");
        s->Version = GetXMLNodeFloat(FindXMLChild(n, "version"));
        s->SourceType = TSourceType(GetXMLNodeInteger(FindXMLChild(n, "sourcetype")));
        s->SourceParameters = GetXMLChildText(n, "parameter");
    }

    for (xmlNodePtr n = doc.SelectSingleNode(QStringLiteral("/informationsource/groups/group")); n;
         n = xmlNextElementSibling(n)) {
        TISGroup* g = Source->AddISGroup(GetXMLChildText(n, "guid"));
        g->SetText(GetXMLChildText(n, "text"));
        g->SetSourceName(GetXMLChildText(n, "sourcename"));
        // From the first link on, each later sibling element is read as a link. BuildISXML must
        // therefore write the links last in a group: a field placed after them would come back as
        // an extra link.
        for (xmlNodePtr k = FindXMLChild(n, "link"); k; k = xmlNextElementSibling(k)) {
            TISLink* l = g->AddISLink(GetXMLChildText(k, "guid"));
            l->SetLinkParameter(GetXMLChildText(k, "linkparameter"));
            l->SetDescription(GetXMLChildText(k, "description"));
            // The fields are looked up by name, so their order inside a link does not matter here,
            // unlike in the binary form.
            l->SetLinkType(TISLinkType(GetXMLNodeInteger(FindXMLChild(k, "linktype"))));
            l->SetSourceType(TSourceType(GetXMLNodeInteger(FindXMLChild(k, "sourcetype"))));
            l->SetSourceName(GetXMLChildText(k, "sourcename"));
            l->SetSourceParameter(GetXMLChildText(k, "sourceparameter"));
        }
    }
    return true;
}

namespace {

// A text XML 1.0 cannot hold would make a file that never loads again: refused, named.
xmlNodePtr AddISText(xmlNodePtr Node, const char* Name, const QString& Text)
{
    // Any difference from the filtered copy means that a character was dropped. The message quotes
    // the filtered copy, so it does not carry the refused character itself.
    if (XmlCharactersOnly(Text) != Text)
        throw Exception(
            Format(QStringLiteral("The text \"%s\" of %s holds a character an XML file cannot hold"),
                   XmlCharactersOnly(Text), QString::fromLatin1(Name)));
    return AddXMLChildText(Node, QString::fromLatin1(Name), Text);
}

} // namespace

// Raises for a null Source and, through AddISText, for text XML cannot hold; Doc is then only
// partly filled. SaveISXML turns both into a reported failure.
void BuildISXML(TQorXml& Doc, TQorInformationSource* Source)
{
    QorAssert(Source != nullptr, QStringLiteral("Assertion failure"));
    xmlNodePtr root = Doc.CreateNode(QStringLiteral("informationsource"));
    Doc.SetDocumentElement(root);
    Doc.AddXMLDeclaration(QStringLiteral("1.0"), QStringLiteral("UTF-8"));

    xmlNodePtr information = AddElement(Doc, root, QStringLiteral("information"));
    AddISText(information, "technicalversion", InfoSourceTechnicalVersion);
    AddISText(information, "modelname", Source->ModelName());
    // Numbers skip AddISText, as their digits cannot include a character that XML refuses.
    AddXMLChildFloat(information, QStringLiteral("version"), Source->Version());

    xmlNodePtr sources = AddElement(Doc, root, QStringLiteral("sources"));
    for (int i = 0; i < Source->ISSourceCount(); ++i) {
        const TISSource* s = Source->GetISSource(i);
        xmlNodePtr n = AddElement(Doc, sources, QStringLiteral("source"));
        AddISText(n, "description", s->Description);
        AddXMLChildFloat(n, QStringLiteral("version"), s->Version);
        AddXMLChildInt(n, QStringLiteral("sourcetype"), s->SourceType);
        AddISText(n, "parameter", s->SourceParameters);
    }

    xmlNodePtr groups = AddElement(Doc, root, QStringLiteral("groups"));
    for (int i = 0; i < Source->ISGroupCount(); ++i) {
        const TISGroup* g = Source->GetISGroup(i);
        xmlNodePtr n = AddElement(Doc, groups, QStringLiteral("group"));
        AddISText(n, "guid", g->GUID());
        AddISText(n, "text", g->Text());
        AddISText(n, "sourcename", g->SourceName());
        // The links come after the group's own fields, which the sibling walk in LoadISXML relies
        // on.
        for (int j = 0; j < g->ISLinkCount(); ++j) {
            const TISLink* l = g->GetISLink(j);
            xmlNodePtr k = AddElement(Doc, n, QStringLiteral("link"));
            AddISText(k, "guid", l->GUID());
            AddISText(k, "linkparameter", l->LinkParameter());
            AddISText(k, "description", l->Description());
            AddXMLChildInt(k, QStringLiteral("linktype"), l->LinkType());
            AddXMLChildInt(k, QStringLiteral("sourcetype"), l->SourceType());
            AddISText(k, "sourcename", l->SourceName());
            AddISText(k, "sourceparameter", l->SourceParameter());
        }
    }
}

void SaveISXML(const QString& FileName, TQorInformationSource* Source)
{
    try {
        TQorXml doc;
        // The document is built before the file is opened, so refused text ends the save without
        // touching the disk.
        BuildISXML(doc, Source);
        QSaveFile file(ChangeExtension(FileName, QStringLiteral(".xmlis")));
        const QByteArray data = doc.XML().toUtf8();
        // The chain stops at the first failure, so the commit runs only after a complete write.
        // Without a commit QSaveFile discards its temporary file and the previous file stays.
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            throw EFileError(
                Format(QStringLiteral("Cannot create file \"%s\". %s"), file.fileName(), file.errorString()));
    } catch (const std::exception& e) {
        ReportWriteFailure(MessageOf(e));
    }
}

void InitializeInfoSource(TQorInformationSource& Source, const QString& FullModelName)
{
    // This also clears the initialized flag, so the SortGroups calls made for each loaded group
    // and text return at once. Groups already in Source are not removed.
    Source.SetFullModelName(FullModelName);
    Log().AddLog(ltDebug, QStringLiteral("Infosources: Loading model"));
    const QString fileName = Source.Directory() + Source.ModelName() + QStringLiteral(".mdlis");
    // A model without such a file is normal and only logged; LoadISFile would raise for it. Its
    // false for a damaged file is not looked at: the failure is in the log and Source goes on with
    // what was read.
    if (QFileInfo::exists(fileName))
        LoadISFile(fileName, &Source);
    else
        Log().AddLog(ltStandard,
                     Format(QStringLiteral(" cannot find InformationSource-file; '%s'"), fileName));

    // Has to come before SortGroups, which does nothing until the flag is set. The groups are thus
    // sorted once, not after each addition.
    Source.SetInitialized(true);
    Log().AddLog(ltDebug, QStringLiteral("InfoSoures: Loaded model"));
    Source.SortGroups();
    Log().AddLog(ltDebug, QStringLiteral("InfoSoures: groups loaded"));
}

void FinalizeInfoSource(TQorInformationSource& Source, bool PleaseSave)
{
    // Saving must come first: Finalize empties the lists, and a save after it would write a file
    // without groups and sources.
    if (PleaseSave)
        SaveInfoSource(Source);
    Source.Finalize();
}

bool LoadInfoSourceXML(TQorInformationSource& Source)
{
    // Emptied first because LoadISXML only adds. Folder and model name survive Finalize, so the
    // path below can still be built; when loading then fails early, Source stays empty.
    Source.Finalize();
    return LoadISXML(Source.Directory() + Source.ModelName() + QStringLiteral(".xmlis"), &Source);
}

void SaveInfoSource(TQorInformationSource& Source)
{
    // SaveISFile replaces the extension, so it is given here in full. A model named "net.v2"
    // becomes "net.v2.mdlis" and keeps its name; without the extension, ".v2" would be cut off.
    SaveISFile(Source.Directory() + Source.ModelName() + QStringLiteral(".mdlis"), &Source);
}

void SaveInfoSourceXML(TQorInformationSource& Source)
{
    SaveISXML(Source.Directory() + Source.ModelName() + QStringLiteral(".xmlis"), &Source);
}
