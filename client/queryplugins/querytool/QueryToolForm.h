#pragma once

// The widgets of the main query window's form, built by the window and acted on by its slots.
// Forward declarations of Qt Widgets only.

class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class QWidget;

/// The window's form: the widgets the constructor fills in and the slots act on.
class QueryToolForm
{
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QSplitter* hSplitter = nullptr;
    QWidget* lhWidget = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QSplitter* vSplitter = nullptr;
    QWidget* propertyWidget = nullptr;
    QWidget* saveWidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* aggLayout = nullptr;
    QPushButton* hideButton = nullptr;
    QPushButton* selectAllButton_ = nullptr;
    QPushButton* clearButton = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* testConnectionButton = nullptr;
    QPushButton* previewButton = nullptr;
    QWidget* layoutWidget = nullptr;
    QVBoxLayout* rhLayout = nullptr;
    QCheckBox* telvaraValuesCheckBox = nullptr;
    QLabel* label = nullptr;
    QPlainTextEdit* notesEdit = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};
