// Every library the programs link directly has its licence in the third-party notices the
// settings' "Über" tab shows. The libraries are read from the dynamic sections (readelf's NEEDED
// entries) of the programs and of the libraries built beside them, which the program loads on
// first use, so a new link without a notice fails here, and so does a notice heading that was
// renamed or dropped.

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The heading of each library's notice, by the library's name without ".so" and version.
// Several libraries of one project share their project's notice.
const QMap<QString, QString>& noticeOfLibrary() {
    static const QMap<QString, QString> table = [] {
        const QString qt =
            QStringLiteral("Qt 6 (Qt Core, Gui, Widgets, Network, D-Bus, OpenGL, QML, Quick, "
                           "Quick Controls, SVG, Multimedia)");
        const QString gcc = QStringLiteral("GCC runtime libraries (libstdc++, libgcc_s, libgomp)");
        const QString glibc = QStringLiteral("GNU C Library");
        const QString xcb = QStringLiteral("XCB (libxcb, xcb-util-keysyms)");
        const QString xlib = QStringLiteral("X11 client libraries (libX11, libXtst, libXi)");
        const QString glib = QStringLiteral("GLib");
        QMap<QString, QString> t;
        for (const char* module :
             {"Core", "Gui", "Widgets", "Network", "DBus", "OpenGL", "Qml", "QmlModels",
              "Quick", "QuickControls2", "QuickTemplates2", "Svg", "Multimedia"}) {
            t.insert(QStringLiteral("libQt6") + QLatin1String(module), qt);
        }
        for (const char* library : {"libstdc++", "libgcc_s", "libgomp"}) {
            t.insert(QLatin1String(library), gcc);
        }
        for (const char* library : {"libc", "libm", "ld-linux-x86-64", "ld-linux-aarch64"}) {
            t.insert(QLatin1String(library), glibc);
        }
        for (const char* library : {"libxcb", "libxcb-keysyms", "libxcb-xkb", "libxcb-xfixes"}) {
            t.insert(QLatin1String(library), xcb);
        }
        for (const char* library : {"libX11", "libXtst", "libXi"}) {
            t.insert(QLatin1String(library), xlib);
        }
        for (const char* library : {"libglib-2.0", "libgobject-2.0", "libgio-2.0"}) {
            t.insert(QLatin1String(library), glib);
        }
        // What clang's -fopenmp links instead of libgomp.
        t.insert(QStringLiteral("libomp"), QStringLiteral("LLVM OpenMP runtime (libomp)"));
        t.insert(QStringLiteral("libsqlite3"), QStringLiteral("SQLite"));
        t.insert(QStringLiteral("libcrypto"), QStringLiteral("OpenSSL 3"));
        t.insert(QStringLiteral("libssl"), QStringLiteral("OpenSSL 3"));
        t.insert(QStringLiteral("libsecret-1"), QStringLiteral("libsecret"));
        t.insert(QStringLiteral("libtesseract"), QStringLiteral("Tesseract OCR"));
        t.insert(QStringLiteral("libleptonica"), QStringLiteral("Leptonica"));
        t.insert(QStringLiteral("liblept"), QStringLiteral("Leptonica"));
        t.insert(QStringLiteral("libicuuc"),
                 QStringLiteral("ICU – International Components for Unicode"));
        t.insert(QStringLiteral("libicui18n"),
                 QStringLiteral("ICU – International Components for Unicode"));
        t.insert(QStringLiteral("libphonenumber"), QStringLiteral("libphonenumber"));
        t.insert(QStringLiteral("libexttextcat-2.0"), QStringLiteral("libexttextcat"));
        return t;
    }();
    return table;
}

// Notices of what the programs bring along without a library of their own in the dynamic
// section: code compiled in, and what a directly linked library needs in turn.
const QStringList& noticesOfBuiltInAndIndirect() {
    static const QStringList headings = {
        QStringLiteral("JSON for Modern C++ (nlohmann-json)"),
        QStringLiteral("llama.cpp and ggml (local language models)"),
        QStringLiteral("whisper.cpp (speech recognition)"),
        QStringLiteral("Protocol Buffers (used by libphonenumber)"),
        QStringLiteral("libcurl (used by Tesseract)"),
        QStringLiteral("libarchive (used by Tesseract)"),
    };
    return headings;
}

// The headings of the notices: each line framed by two lines of "=".
QSet<QString> noticeHeadings() {
    QFile file(QStringLiteral(TAVRIN_NOTICES_FILE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << TAVRIN_NOTICES_FILE;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    const QRegularExpression rule(QStringLiteral("^={20,}$"));
    QSet<QString> headings;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        if (rule.match(lines[i - 1]).hasMatch() && rule.match(lines[i + 1]).hasMatch()) {
            headings.insert(lines[i].trimmed());
        }
    }
    return headings;
}

// The libraries `program` names in its dynamic section, each without ".so" and version.
QStringList neededLibraries(const QString& program) {
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), program});
    EXPECT_TRUE(readelf.waitForFinished(30'000));
    EXPECT_EQ(readelf.exitCode(), 0) << readelf.readAllStandardError().constData();
    const QRegularExpression needed(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
    QStringList names;
    const QString output = QString::fromLocal8Bit(readelf.readAllStandardOutput());
    for (auto it = needed.globalMatch(output); it.hasNext();) {
        const QString soname = it.next().captured(1);
        names.append(soname.left(soname.indexOf(QStringLiteral(".so"))));
    }
    return names;
}

TEST(ThirdPartyNoticesTest, EveryDirectlyLinkedLibraryHasItsNotice) {
    const QSet<QString> headings = noticeHeadings();
    for (const char* program : {TAVRIN_APP_PROGRAM, TAVRIN_PROGRAM, TAVRIN_AUDIO_LIBRARY,
                                TAVRIN_PHONE_NUMBERS_LIBRARY}) {
        const QStringList libraries = neededLibraries(QString::fromLocal8Bit(program));
        ASSERT_FALSE(libraries.isEmpty()) << program;
        for (const QString& library : libraries) {
            const auto row = noticeOfLibrary().constFind(library);
            if (row == noticeOfLibrary().cend()) {
                ADD_FAILURE() << program << " links " << library.toStdString()
                              << ", which has no row in the table of notices";
                continue;
            }
            EXPECT_TRUE(headings.contains(*row))
                << library.toStdString() << ": no notice \"" << row->toStdString() << "\"";
        }
    }
}

TEST(ThirdPartyNoticesTest, EveryNoticeOfTheTablesIsInTheFile) {
    const QSet<QString> headings = noticeHeadings();
    QStringList expected = noticeOfLibrary().values() + noticesOfBuiltInAndIndirect();
    for (const QString& heading : std::as_const(expected)) {
        EXPECT_TRUE(headings.contains(heading)) << "no notice \"" << heading.toStdString() << "\"";
    }
}

}  // namespace
