#pragma once
// Widget holder of the updater's dialog: a status line over a progress bar.

class QDialog;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QVBoxLayout;

class UpdaterUi {
public:
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *statusLayout = nullptr;
    QLabel *statusLabel = nullptr;
    QLabel *updateLabel = nullptr;
    QProgressBar *updateProgress = nullptr;

    void setupUi(QDialog *dialog);
};
