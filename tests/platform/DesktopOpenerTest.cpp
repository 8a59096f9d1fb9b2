// The desktop opener against stand-in xdg programs on the PATH: a file type for which the
// desktop knows no program is not handed to xdg-open (which would say it started).
#include "platform/uDesktopOpener.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DesktopOpener, AFileTypeWithoutProgramIsNotOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile mime(dir.filePath(QStringLiteral("xdg-mime")));
    ASSERT_TRUE(mime.open(QIODevice::WriteOnly));
    mime.write("#!/bin/sh\nexit 0\n"); // knows no program for any type
    mime.close();
    mime.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    QFile open(dir.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(open.open(QIODevice::WriteOnly));
    open.write("#!/bin/sh\ntouch \"$0.ran\"\n");
    open.close();
    open.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    QFile brief(dir.filePath(QStringLiteral("brief.rtf")));
    ASSERT_TRUE(brief.open(QIODevice::WriteOnly));
    brief.write("{\\rtf1 brief}");
    brief.close();
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit() + ':' + path);
    const bool opened = OpenDocument(brief.fileName());
    qputenv("PATH", path);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("xdg-open.ran"))));
}

} // namespace
