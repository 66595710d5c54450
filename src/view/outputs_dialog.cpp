#include "view/outputs_dialog.h"

#include <QBoxLayout>
#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

namespace lampgrid::view {

namespace {

QSettings settings() { return QSettings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid")); }

const QString kSavedKey = QStringLiteral("outputs/saved");
const QString kSavedInputsKey = QStringLiteral("inputs/saved");

}  // namespace

OutputsDialog::OutputsDialog(outputs::BoardOutputs& outputs, QWidget* parent, outputs::SocketInputs* inputs)
    : QDialog(parent), outputs_(outputs), inputs_(inputs) {
    setWindowTitle(QStringLiteral("Outputs"));
    setModal(false);
    list_ = new QListWidget(this);
    url_ = new QLineEdit(this);
    url_->setPlaceholderText(QStringLiteral("ddp://192.168.4.1?layout=serpentine&start=bottom-left"));
    url_->setToolTip(QStringLiteral(
        "Options after ?, joined by &:\n"
        "layout=rows|serpentine, start=top-left|…, order=rows|columns, on=RRGGBB, off=RRGGBB,\n"
        "region=X,Y,W,H (the part of the picture), brightness=0..100, gamma=1.0..3.0, fps=1..60, keepalive=MS;\n"
        "E1.31 and Art-Net: channels=1|3, channel=N (the first channel), sync=UNIVERSE;\n"
        "E1.31: priority=0..200, name=TEXT; network: ttl=N, interface=NAME|ADDRESS"));
    add_ = new QPushButton(QStringLiteral("Add"), this);
    remove_ = new QPushButton(QStringLiteral("Remove"), this);
    test_ = new QPushButton(QStringLiteral("Test pattern"), this);
    note_ = new QLabel(QStringLiteral("Ticked outputs get the board's picture while \"LPT on\" runs. "
                                      "ddp://, e131://, artnet:// or serial:///dev/…?protocol=adalight|tpm2|mono|bridge; "
                                      "the URL field's tooltip lists the options, and a bad one is "
                                      "shown beside its output"),
                       this);
    note_->setWordWrap(true);

    auto* adding = new QHBoxLayout;
    adding->addWidget(url_, 1);
    adding->addWidget(add_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    buttons->addWidget(test_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(adding);
    layout->addLayout(buttons);
    layout->addWidget(note_);
    if (inputs_) {
        // The network inputs the "Network" show (N) takes its pictures from.
        auto* title = new QLabel(QStringLiteral("Network inputs, for the \"Network\" show and the spectrum:"), this);
        inputList_ = new QListWidget(this);
        inputUrl_ = new QLineEdit(this);
        inputUrl_->setPlaceholderText(QStringLiteral("e131:///1?layout=serpentine"));
        addInput_ = new QPushButton(QStringLiteral("Add input"), this);
        removeInput_ = new QPushButton(QStringLiteral("Remove input"), this);
        auto* note = new QLabel(QStringLiteral("e131://[ADDRESS][:PORT]/UNIVERSE, artnet://[ADDRESS][:PORT][/UNIVERSE] or "
                                               "ddp://[ADDRESS][:PORT], with the outputs' options and threshold=N; "
                                               "wled-audio://[ADDRESS][:PORT] takes the spectrum from sound sync packets"),
                                this);
        note->setWordWrap(true);
        auto* addingInput = new QHBoxLayout;
        addingInput->addWidget(inputUrl_, 1);
        addingInput->addWidget(addInput_);
        addingInput->addWidget(removeInput_);
        layout->addWidget(title);
        layout->addWidget(inputList_, 1);
        layout->addLayout(addingInput);
        layout->addWidget(note);
        connect(addInput_, &QPushButton::clicked, this, [this] { addInputFromField(); });
        connect(inputUrl_, &QLineEdit::returnPressed, this, [this] { addInputFromField(); });
        connect(removeInput_, &QPushButton::clicked, this, [this] { removeSelectedInput(); });
        rebuildInputs();
    }
    resize(520, inputs_ ? 480 : 300);

    connect(add_, &QPushButton::clicked, this, [this] { addFromField(); });
    connect(url_, &QLineEdit::returnPressed, this, [this] { addFromField(); });
    connect(remove_, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(test_, &QPushButton::clicked, this, [this] { outputs_.sendNow(testPattern()); });
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { itemChanged(item); });
    // An output added here opens on its own thread; its failure shows here
    // (and on the message line) when it comes, also while "LPT on" is off.
    auto* poll = new QTimer(this);
    poll->setInterval(250);
    connect(poll, &QTimer::timeout, this, [this] {
        if (outputs_.checkFailures()) rebuild();
    });
    poll->start();
    rebuild();
}

void OutputsDialog::attachButton(QWidget& window) {
    auto* open = new QPushButton(QStringLiteral("Outputs…"), &window);
    open->setFocusPolicy(Qt::NoFocus);
    connect(open, &QPushButton::clicked, this, [this] {
        rebuild();
        show();
        raise();
        activateWindow();
    });
    // Into the window's row of buttons where it has one; else last in its
    // column of lines.
    if (auto* foot = window.findChild<QBoxLayout*>(QStringLiteral("foot"))) foot->addWidget(open);
    else if (auto* box = qobject_cast<QBoxLayout*>(window.layout())) box->addWidget(open, 0, Qt::AlignRight);
}

outputs::ScanPicture OutputsDialog::testPattern() {
    outputs::ScanPicture p;
    for (int i = 0; i < kSide; ++i) {
        p.set(static_cast<std::size_t>(i));          // the top row
        p.set(static_cast<std::size_t>(i * kSide));  // the left column
    }
    return p;
}

void OutputsDialog::rebuild() {
    rebuilding_ = true;
    list_->clear();
    for (const auto& e : outputs_.entries()) {
        QString text = QString::fromStdString(e.url);
        if (!e.error.empty()) text += QStringLiteral("  (cannot be used: %1)").arg(QString::fromStdString(e.error));
        else if (!e.failing.empty()) text += QStringLiteral("  (failing: %1)").arg(QString::fromStdString(e.failing));
        else if (!e.saved) text += QStringLiteral("  (command line)");
        auto* item = new QListWidgetItem(text, list_);
        if (!e.error.empty() || !e.failing.empty()) item->setForeground(QColor(0xB0, 0x20, 0x20));
        if (e.error.empty()) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(e.enabled ? Qt::Checked : Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
    }
    remove_->setEnabled(list_->count() > 0);
    rebuilding_ = false;
}

void OutputsDialog::addFromField() {
    const std::string url = url_->text().trimmed().toStdString();
    if (url.empty()) return;
    // Kept even when it cannot be used now: a panel may be switched off
    // today. Not waited for: this may run inside the refresh loop.
    outputs_.add(url, true, true, false);
    url_->clear();
    save();
    rebuild();
}

void OutputsDialog::removeSelected() {
    const int row = list_->currentRow();
    if (row < 0) return;
    outputs_.remove(static_cast<std::size_t>(row));
    save();
    rebuild();
}

void OutputsDialog::itemChanged(QListWidgetItem* item) {
    if (rebuilding_) return;
    const int row = list_->row(item);
    if (row < 0) return;
    outputs_.setEnabled(static_cast<std::size_t>(row), item->checkState() == Qt::Checked);
    save();
}

void OutputsDialog::save() {
    QStringList saved;
    for (const auto& e : outputs_.entries())
        if (e.saved) saved << (e.enabled ? QStringLiteral("+") : QStringLiteral("-")) + QString::fromStdString(e.url);
    settings().setValue(kSavedKey, saved);
}

void OutputsDialog::rebuildInputs() {
    if (!inputs_) return;
    inputList_->clear();
    const QStringList saved = settings().value(kSavedInputsKey).toStringList();
    for (std::size_t i = 0; i < inputs_->size(); ++i) {
        if (inputs_->stopped(i)) continue;
        const QString url = QString::fromStdString(inputs_->url(i));
        auto* item = new QListWidgetItem(saved.contains(url) ? url : url + QStringLiteral("  (from the command line)"), inputList_);
        item->setData(Qt::UserRole, static_cast<qulonglong>(i));
    }
    removeInput_->setEnabled(inputList_->count() > 0);
}

void OutputsDialog::addInputFromField() {
    const QString url = inputUrl_->text().trimmed();
    if (url.isEmpty()) return;
    // A refused URL is said on the message line and not kept.
    if (inputs_->add(url.toStdString())) {
        QStringList saved = settings().value(kSavedInputsKey).toStringList();
        if (!saved.contains(url)) saved << url;
        settings().setValue(kSavedInputsKey, saved);
        inputUrl_->clear();
    }
    rebuildInputs();
}

void OutputsDialog::removeSelectedInput() {
    QListWidgetItem* item = inputList_->currentItem();
    if (!item) return;
    const auto index = static_cast<std::size_t>(item->data(Qt::UserRole).toULongLong());
    QStringList saved = settings().value(kSavedInputsKey).toStringList();
    saved.removeAll(QString::fromStdString(inputs_->url(index)));
    settings().setValue(kSavedInputsKey, saved);
    inputs_->stop(index);
    rebuildInputs();
}

void addSavedInputs(outputs::SocketInputs& inputs) {
    for (const QString& url : settings().value(kSavedInputsKey).toStringList()) inputs.add(url.toStdString());
}

void addSavedOutputs(outputs::BoardOutputs& outputs) {
    for (const QString& s : settings().value(kSavedKey).toStringList()) {
        if (s.size() < 2) continue;
        outputs.add(s.mid(1).toStdString(), s.front() == QLatin1Char('+'), true, false);
    }
}

}  // namespace lampgrid::view
