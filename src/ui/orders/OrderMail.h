#pragma once

#include <QString>

class TDmOrder;

// The e-mail asking for an order's authorisation, handed to the desktop's mail client
// (xdg-email) with the order attached as a PDF of its report: the user addresses and
// sends it there.
class TOrderMail {
public:
    explicit TOrderMail(TDmOrder &dm) : FDm(dm) {}

    // Writes the PDF and starts the mail client. A PDF that cannot be written fails;
    // a mail client that cannot be started or gives up is said in words, later, with
    // where the PDF is.
    bool Send();
    // Where the PDF of the shown order goes.
    QString AttachmentPath();

private:
    TDmOrder &FDm;
};
