/*
 * Shows a message that grows by a dot at each tick, and remembers whether the user cancelled. The
 * caller sets the text with setMessage, calls tick while it works and reads cancelled in between;
 * nothing here stops the work. The plain message is kept apart from the label, so the dots can be
 * dropped again.
 */
#include "querytool/QueryProgressDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr qsizetype longestText = 40;

} // namespace

QueryProgressDialog::QueryProgressDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QueryProgressDialog"));
    resize(400, 65);
    setWindowTitle(tr("Query Progress"));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_label = new QLabel(tr("TextLabel"), this);
    m_label->setObjectName(QStringLiteral("label"));
    layout->addWidget(m_label);
    m_buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(m_buttonBox);

    m_buttonBox->button(QDialogButtonBox::Ok)->hide();
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QueryProgressDialog::reject);
}

QueryProgressDialog::~QueryProgressDialog() = default;

void QueryProgressDialog::reject()
{
    QDialog::reject();
    cancelledFlag = true;
}

bool QueryProgressDialog::cancelled() const
{
    return cancelledFlag;
}

void QueryProgressDialog::setMessage(const QString& text)
{
    m_label->setText(text);
    message = text;
}

void QueryProgressDialog::setTitle(const QString& title)
{
    setWindowTitle(title);
}

void QueryProgressDialog::tick()
{
    const QString dotted = m_label->text() + QLatin1Char('.');
    // With the message "Searching" of 9 characters, 31 dots fit; the 32nd would make 41
    // characters, so the label goes back to the bare message.
    m_label->setText(dotted.size() > longestText ? message : dotted);
}
