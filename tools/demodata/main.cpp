// demodata: makes the demo database and prints its logins.
//   demodata [--vervang] [DATABASE]   makes it
//   demodata --logins                 only prints the logins
#include "tools/demodata/uDemoData.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char* argv[])
{
    // Must exist before app.arguments() is called below.
    QCoreApplication app(argc, argv);
    TDemoOptions options;
    // The JOVIK_ macros come from the build and must be string literals, as the paths are joined
    // to them at compile time.
    options.ModelFolder = QStringLiteral(JOVIK_DEMO_MODELS);
    options.TemplateFolder = QStringLiteral(JOVIK_DEMO_SOURCE "/sjablonen");
    options.WorkflowScript = QStringLiteral(JOVIK_DEMO_SOURCE "/workflow.sql");
    bool loginsOnly = false;
    const QStringList args = app.arguments().mid(1);
    // Options may come in any order. An unknown option or a second database name ends with code 2
    // before anything is made; without a name DatabaseFile stays empty and MakeDemoDatabase takes
    // the default.
    for (const QString& a : args) {
        if (a == QLatin1String("--vervang"))
            options.Vervang = true;
        else if (a == QLatin1String("--logins"))
            loginsOnly = true;
        else if (a.startsWith(QLatin1String("-")) || !options.DatabaseFile.isEmpty()) {
            std::fprintf(stderr, "gebruik: demodata [--vervang] [DATABASE] | --logins\n");
            return 2;
        } else
            options.DatabaseFile = a;
    }
    const auto printLogins = [](const std::vector<TDemoLogin>& logins) {
        std::printf("%-12s %-18s %s\n", "login", "wachtwoord", "soort");
        for (const TDemoLogin& l : logins)
            std::printf("%-12s %-18s %s\n", qPrintable(l.Login), qPrintable(l.Password), qPrintable(l.Kind));
    };
    // Takes precedence over the other arguments, so no database is touched even when a name was
    // given.
    if (loginsOnly) {
        printLogins(DemoLogins());
        return 0;
    }
    // A failure to make the database arrives here as an exception and gives code 1, apart from the
    // 2 for wrong usage.
    try {
        const TDemoResult result = MakeDemoDatabase(options);
        std::printf("Demodatabase: %s\nDemomappen: %s\n\n%-12s %-18s %s\n", qPrintable(result.DatabaseFile),
                    qPrintable(result.DemoFolder), "login", "wachtwoord", "soort");
        for (const TDemoLogin& l : result.Logins)
            std::printf("%-12s %-18s %s\n", qPrintable(l.Login), qPrintable(l.Password), qPrintable(l.Kind));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demodata: %s\n", e.what());
        return 1;
    }
}
