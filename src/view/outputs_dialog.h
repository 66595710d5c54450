// The Outputs dialog of the "LED board" window: the LED hardware the board's
// picture goes to, each named by its URL, to add, remove and switch on or
// off, with a test pattern to check a panel's wiring. What was added here is
// kept for the next start; outputs from the command line are shown but not
// kept. Not modal: the refresh loop goes on while it is open.
#pragma once

#include <QDialog>

#include "platform/outputs/board_outputs.h"
#include "platform/outputs/socket_inputs.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace lampgrid::view {

class OutputsDialog final : public QDialog {
public:
    // With `inputs`, the dialog also lists the network inputs, to add and remove.
    OutputsDialog(outputs::BoardOutputs& outputs, QWidget* parent, outputs::SocketInputs* inputs = nullptr);

    // Puts an "Outputs…" button at the foot of `window` that opens the dialog.
    void attachButton(QWidget& window);

    // The parts, for the tests.
    QListWidget* list() const { return list_; }
    QLineEdit* urlField() const { return url_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* testButton() const { return test_; }
    QListWidget* inputList() const { return inputList_; }
    QLineEdit* inputField() const { return inputUrl_; }
    QPushButton* addInputButton() const { return addInput_; }
    QPushButton* removeInputButton() const { return removeInput_; }

    // The picture of the test pattern: the top row and the left column, so a
    // panel shows at once where its top left is and which way it runs.
    static outputs::ScanPicture testPattern();

private:
    void rebuild();
    void addFromField();
    void removeSelected();
    void itemChanged(QListWidgetItem* item);
    void save();
    void rebuildInputs();
    void addInputFromField();
    void removeSelectedInput();

    outputs::BoardOutputs& outputs_;
    QListWidget* list_;
    QLineEdit* url_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* test_;
    QLabel* note_;
    bool rebuilding_ = false;
    outputs::SocketInputs* inputs_ = nullptr;
    QListWidget* inputList_ = nullptr;
    QLineEdit* inputUrl_ = nullptr;
    QPushButton* addInput_ = nullptr;
    QPushButton* removeInput_ = nullptr;
};

// Adds the outputs the dialog kept at its last use, without waiting for them
// to open (a panel that is not there today shows its reason in the dialog).
void addSavedOutputs(outputs::BoardOutputs& outputs);
// The same for the network inputs the dialog kept.
void addSavedInputs(outputs::SocketInputs& inputs);

}  // namespace lampgrid::view
