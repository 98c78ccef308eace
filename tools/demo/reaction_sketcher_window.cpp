// Opens the reaction sketcher in a window of its own, as no dialog of the module shows it, so that
// it can be tried by hand (for example on a virtual display). Its settings are the program's own.
// A text given after the program's name goes onto the clipboard, for Ctrl+V on a display without
// clipboard tools.
#include "sketcher/GenericReactionSketcherWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setDefaultFormat(QSettings::NativeFormat);
    QApplication::setOrganizationName(QStringLiteral("VarnexReactionWindow"));
    QApplication::setApplicationName(QStringLiteral("reaction-sketcher-window"));

    GenericReactionSketcherWidget sketcher;
    sketcher.setObjectName(QStringLiteral("reaction_sketcher"));
    sketcher.setWindowTitle(QStringLiteral("Reaction sketcher"));
    sketcher.resize(1200, 700);
    sketcher.show();
    if (argc > 1)
        QApplication::clipboard()->setText(QString::fromLocal8Bit(argv[1]));
    return QApplication::exec();
}
