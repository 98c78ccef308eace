// The host's own Python module "varnexhost": what a host script needs to drive windows without a
// person at the screen (timers, the open modal window, its buttons, the clipboard).
#include "host/ScriptingInterface.h"
#include "queryplugins/utilsqt/HostSettings.h"

#pragma push_macro("slots")
#undef slots
#include <pybind11/embed.h>
#pragma pop_macro("slots")

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace py = pybind11;

namespace {

// The values a script set for this process only, as the library reads them.
QVariantMap processSettings()
{
    // Without an application, or before a first value is set, the result is an empty map: an unset
    // property is an invalid variant, which converts to one.
    return qApp ? qApp->property(processSettingsProperty).toMap() : QVariantMap();
}

// A reference to a Python object that may outlive the interpreter.
class HeldObject
{
public:
    explicit HeldObject(py::object object) : m_object(std::move(object)) {}
    // Once the interpreter is gone, dropping the reference would touch Python state that no longer
    // exists, so the pointer is let go without a decrement. Otherwise the lock is taken first, as
    // the thread that destroys the holder need not have it.
    ~HeldObject()
    {
        if (!Py_IsInitialized()) {
            m_object.release();
            return;
        }
        const PyGILState_STATE state = PyGILState_Ensure();
        // Drops the reference while the lock is held. Left to the member's own destructor, that
        // would happen after the release below.
        m_object = py::object();
        PyGILState_Release(state);
    }
    HeldObject(const HeldObject&) = delete;
    HeldObject& operator=(const HeldObject&) = delete;
    const py::object& get() const { return m_object; }

private:
    py::object m_object;
};

// An empty name means the active modal window, which may be null. Otherwise hidden windows are
// searched too, so a caller that needs a window on screen must look at "visible" in describe().
QWidget* topLevelNamed(const QString& name)
{
    if (name.isEmpty())
        return QApplication::activeModalWidget();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name)
            return widget;
    return nullptr;
}

// The "text" key exists for message boxes only, so a script must test for it before reading it.
py::object describe(QWidget* window)
{
    if (!window)
        return py::none();
    py::dict description;
    description["class"] = std::string(window->metaObject()->className());
    description["name"] = window->objectName().toStdString();
    description["title"] = window->windowTitle().toStdString();
    description["visible"] = window->isVisible();
    description["modal"] = window->isModal();
    if (auto* box = qobject_cast<QMessageBox*>(window))
        description["text"] = box->text().toStdString();
    return description;
}

// Clicks the window's accepting or rejecting button, as the user would; a dialog without such a
// button is closed with its result.
bool finish(QWidget* window, bool accept)
{
    if (!window)
        return false;
    const auto wanted = accept ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole;
    // Yes and No buttons have roles of their own, so a question box would not match on the accept
    // and reject roles alone.
    const auto alternative = accept ? QDialogButtonBox::YesRole : QDialogButtonBox::NoRole;
    for (QDialogButtonBox* box : window->findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* button : box->buttons()) {
            const auto role = box->buttonRole(button);
            // isVisibleTo asks whether the button would show if the window did, so a button hidden
            // on its own is passed over while one in a window not yet shown still counts. A
            // disabled button ignores click(), so the search goes on past it.
            if ((role == wanted || role == alternative) && button->isEnabled() &&
                button->isVisibleTo(window)) {
                // The slots run before click() returns and may delete the window, so nothing here
                // is touched afterwards.
                button->click();
                return true;
            }
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        accept ? dialog->accept() : dialog->reject();
        return true;
    }
    // A window that is no dialog has no result, so accept makes no difference here. The value is
    // false when the window refuses to close.
    return window->close();
}

// Never returns null: a missing window and a missing child both raise KeyError in the script.
// Callers only have to check the widget's type.
QWidget* childNamed(const QString& windowName, const QString& childName)
{
    QWidget* window = topLevelNamed(windowName);
    QWidget* child = window ? window->findChild<QWidget*>(childName) : nullptr;
    if (!child)
        throw py::key_error("no widget " + childName.toStdString() + " in " +
                            windowName.toStdString());
    return child;
}

std::string childText(const QString& windowName, const QString& childName)
{
    QWidget* child = childNamed(windowName, childName);
    if (auto* label = qobject_cast<QLabel*>(child))
        return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(child))
        return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(child))
        return button->text().toStdString();
    if (auto* table = qobject_cast<QTableWidget*>(child)) {
        // The header line, then one line per row; cells apart by tabs.
        QStringList lines;
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            // Header and cell items are null until someone sets them. They become empty strings,
            // so each line keeps its full number of tabs and the columns stay aligned.
            const QTableWidgetItem* header = table->horizontalHeaderItem(column);
            cells.append(header ? header->text() : QString());
        }
        lines.append(cells.join(QLatin1Char('\t')));
        for (int row = 0; row < table->rowCount(); ++row) {
            cells.clear();
            for (int column = 0; column < table->columnCount(); ++column) {
                const QTableWidgetItem* item = table->item(row, column);
                cells.append(item ? item->text() : QString());
            }
            lines.append(cells.join(QLatin1Char('\t')));
        }
        return lines.join(QLatin1Char('\n')).toStdString();
    }
    throw py::type_error("widget " + childName.toStdString() + " shows no text");
}

} // namespace

// The macro registers the module before main runs; pybind11 requires that to happen before the
// interpreter starts.
PYBIND11_EMBEDDED_MODULE(varnexhost, module)
{
    module.def(
        "single_shot",
        [](int milliseconds, py::function callable) {
            // Shared because the timer's functor must be copyable and HeldObject is not. The
            // callable is released when the last copy of the functor goes.
            auto held = std::make_shared<HeldObject>(std::move(callable));
            // With qApp as context the call is dropped if the application is destroyed first. The
            // event loop calls from outside Python, so the callable goes through execute, which
            // takes the interpreter lock and prints errors instead of letting them pass into Qt.
            QTimer::singleShot(milliseconds, qApp, [held] {
                corvane::python_wrapper::ScriptingInterface::self()->getPythonConsole()->execute(
                    [&held](PyObject*) { held->get()(); });
            });
        },
        "Calls the callable once from the event loop after the given milliseconds.");
    module.def(
        "process_events", [] { QCoreApplication::processEvents(); }, "Handles the pending events.");
    module.def(
        "window",
        [](const std::string& name) {
            return describe(topLevelNamed(QString::fromStdString(name)));
        },
        py::arg("name") = std::string(),
        "The top-level window of that object name (default: the active modal window) as a dict, "
        "or None.");
    module.def(
        "finish",
        [](bool accept, const std::string& name) {
            return finish(topLevelNamed(QString::fromStdString(name)), accept);
        },
        py::arg("accept"), py::arg("name") = std::string(),
        "Clicks the OK (True) or Cancel (False) button of the window (default: the active modal "
        "window); False when there is no such window.");
    module.def(
        "child_text",
        [](const std::string& window, const std::string& child) {
            return childText(QString::fromStdString(window), QString::fromStdString(child));
        },
        "The text of a label, line edit, button or table (header and rows: cells apart by tabs, "
        "rows by newlines) inside a named top-level window.");
    module.def(
        "click",
        [](const std::string& window, const std::string& child) {
            auto* button = qobject_cast<QAbstractButton*>(
                childNamed(QString::fromStdString(window), QString::fromStdString(child)));
            // A missing child has already raised KeyError in childNamed, so null here means a
            // widget of another type.
            if (!button)
                throw py::type_error("widget " + child + " is no button");
            button->click();
        },
        py::arg("window"), py::arg("child"),
        "Clicks a button inside a named top-level window (\"\": the active modal window); "
        "returns when the slots it starts have returned.");
    module.def(
        "set_text",
        [](const std::string& window, const std::string& child, const std::string& text) {
            auto* edit = qobject_cast<QLineEdit*>(
                childNamed(QString::fromStdString(window), QString::fromStdString(child)));
            if (!edit)
                throw py::type_error("widget " + child + " is no line edit");
            // setText emits textChanged but not textEdited, so slots bound only to the latter do
            // not run as they would for real typing.
            edit->setText(QString::fromStdString(text));
        },
        py::arg("window"), py::arg("child"), py::arg("text"),
        "Types the text into a line edit inside a named top-level window (\"\": the active modal "
        "window).");
    module.def(
        "clipboard",
        [] {
            const QMimeData* data = QApplication::clipboard()->mimeData();
            py::dict contents;
            contents["text"] = data ? data->text().toStdString() : std::string();
            contents["html"] = data ? data->html().toStdString() : std::string();
            return contents;
        },
        "The clipboard's plain text and HTML.");
    module.def(
        "setting",
        [](const std::string& key) -> py::object {
            const QString name = QString::fromStdString(key);
            const QVariantMap processValues = processSettings();
            // Tests for presence, not content, so an empty value set for this process still hides
            // the stored one.
            const QVariant value =
                processValues.contains(name) ? processValues.value(name) : QSettings().value(name);
            if (!value.isValid())
                return py::none();
            return py::str(value.toString().toStdString());
        },
        py::arg("key"),
        "The host's setting of that key as text (a value set for this process first), or None "
        "when it is not set.");
    module.def(
        "set_setting",
        [](const std::string& key, const py::object& value, bool persistent) {
            const QString name = QString::fromStdString(key);
            // Other values are stored as Python's str() gives them: True becomes "True" and 5
            // becomes "5". The empty text for None is not stored, as both branches below remove
            // the key instead.
            const QString text = value.is_none()
                                     ? QString()
                                     : QString::fromStdString(py::str(value).cast<std::string>());
            if (!persistent) {
                // Reading treats a missing application as having no values, but a write would be
                // lost silently, so it raises.
                if (!qApp)
                    throw std::runtime_error("no application holds settings for this process");
                // This is a copy of the property's map; the change takes effect only through
                // setProperty below. Removing a key uncovers the stored setting again.
                QVariantMap processValues = processSettings();
                if (value.is_none())
                    processValues.remove(name);
                else
                    processValues.insert(name, text);
                qApp->setProperty(processSettingsProperty, processValues);
                return;
            }
            // The default constructor finds the store by the application's organization and
            // application names, which main sets at the start. A value set for this process stays
            // in place and goes on hiding what is stored here.
            QSettings settings;
            if (value.is_none())
                settings.remove(name);
            else
                settings.setValue(name, text);
        },
        py::arg("key"), py::arg("value"), py::arg("persistent") = true,
        "Stores the host's setting of that key (None removes it). With persistent=False the value "
        "holds for this process only: it comes before the stored setting and is never written, "
        "so a script that ends in any way leaves the user's settings as they were.");
}
