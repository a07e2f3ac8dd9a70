#pragma once

#include <QList>
#include <QString>

// The dial-mode choice without a view: the four modes as the page lists them (the section
// index is the mode), the stored mode, and a choice. The call starter reads "kDialModeType"
// at every call: the next call after a choice uses it.
class DialModeFlow {
public:
    DialModeFlow() = delete;

    enum Mode { CallBack = 0, Direct = 1, Smart = 2, Ask = 3 };
    static constexpr int kModeCount = 4;

    struct Row {
        QString title;
        QString subtitle;
        const char* event;  // logged when the mode is chosen
    };
    // The rows in mode order; the rates come from the server's configuration
    // ("kDialModelCallBackRate", "kDialModelDirectRate"), "1K" and "4K" when it gave none.
    static QList<Row> rows();
    // The footer's text: the server's "kDialModelTips", else the string "foot_fix_text".
    static QString footerText();

    // The stored mode as the page marks it (missing: call-back).
    static int storedMode();
    // Stores a mode chosen on the page and logs its event; false (nothing stored or logged)
    // when it is the stored mode already or no mode at all.
    static bool choose(int mode);
};
