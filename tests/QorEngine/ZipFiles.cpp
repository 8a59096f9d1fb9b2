/*
 * Writes and reads small zip archives on disk through libzip. WriteZip builds a whole archive in
 * one go, and ReadEntry opens it again for a single entry.
 */
#include "ZipFiles.h"

#include <QFile>
#include <gtest/gtest.h>
#include <zip.h>

void WriteZip(const QString& FileName, const std::vector<std::pair<QByteArray, QByteArray>>& Entries)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(FileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(za);
    // libzip does not copy these buffers and reads them only in zip_close, so they must live until
    // then; growing the vector moves the QByteArray objects but not their heap data.
    std::vector<QByteArray> keep;
    for (const auto& e : Entries) {
        keep.push_back(e.second);
        zip_source_t* src =
            zip_source_buffer(za, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        ASSERT_GE(zip_file_add(za, e.first.constData(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(za), 0);
}

QByteArray ReadEntry(const QString& FileName, const char* Name)
{
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(FileName).constData(), ZIP_RDONLY, &error);
    if (!za)
        return {};
    QByteArray result;
    if (zip_file_t* zf = zip_fopen(za, Name, 0)) {
        char buffer[4096];
        zip_int64_t n;
        // Zero ends the entry and a negative count is a read error, which returns the bytes read
        // so far.
        while ((n = zip_fread(zf, buffer, sizeof buffer)) > 0)
            result.append(buffer, int(n));
        zip_fclose(zf);
    }
    zip_discard(za);
    return result;
}
