// Opens a sketcher in a window of its own, so that it can be tried by hand (for example on a
// virtual display): the reaction sketcher, which no dialog shows, or with the argument
// "molecule" or "query" the molecule or query sketcher. A second argument is put on the
// clipboard, ready for Ctrl+V. Its settings are the program's own.
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/GenericReactionSketcherWidget.h"
#include "sketcher/QuerySketcherWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setDefaultFormat(QSettings::NativeFormat);
    QApplication::setOrganizationName(QStringLiteral("VarnexReactionWindow"));
    QApplication::setApplicationName(QStringLiteral("reaction-sketcher-window"));

    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::unique_ptr<QWidget> sketcher;
    if (kind == QLatin1String("molecule"))
        sketcher = std::make_unique<ChemistrySketcherWidget>();
    else if (kind == QLatin1String("query"))
        sketcher = std::make_unique<QuerySketcherWidget>();
    else
        sketcher = std::make_unique<GenericReactionSketcherWidget>();
    sketcher->setObjectName(
        QStringLiteral("%1_sketcher").arg(kind.isEmpty() ? QStringLiteral("reaction") : kind));
    sketcher->setWindowTitle(kind.isEmpty() ? QStringLiteral("Reaction sketcher")
                                            : QStringLiteral("Sketcher (%1)").arg(kind));
    sketcher->resize(1200, 700);
    sketcher->show();
    if (argc > 2)
        QApplication::clipboard()->setText(QString::fromLocal8Bit(argv[2]));
    return QApplication::exec();
}
