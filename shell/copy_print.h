// The figure on the clipboard and on paper. Both draw through the Qt
// drawing table with numbers of their own: Copy with the screen table whose
// character size comes from the figure font on the SVG surface, printing
// with the printing table and a 10-point Arial. Each lays the figure out for
// its surface first and leaves the window's layout to come back: Copy at
// once, printing at the view's next paint.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPrinter>
#include <functional>

class QPainter;
class QPrintPreviewDialog;
class QWidget;
class RuntimePort;
struct DrawingOps;

// The Copy command's picture: an SVG of the copied rectangle's size, and
// the same as an image for programs that paste only images. A figure too
// detailed for an SVG (kVectorUnits) is copied as the image alone.
struct FigureCopy {
    QByteArray svg;
    QImage image;
};

// Makes the picture of the current figure for a view of view_width x
// view_height, drawn with the figure font: 0, or the runtime's status (the
// picture is made either way). Without an application an empty 100 x 100.
int copy_figure(RuntimePort& port, double view_width, double view_height, const QFont& font,
                FigureCopy* copy);
// Copy (57634): the picture on the clipboard as "image/svg+xml" and as an
// image.
int copy_figure_to_clipboard(RuntimePort& port, double view_width, double view_height,
                             const QFont& font);

// Print (57607), Print Preview (57609) and Page Setup on one printer, so
// that the page set up is the page printed.
class FigurePrinter {
public:
    explicit FigurePrinter(RuntimePort& port);

    QPrinter& printer() { return printer_; }
    // Called once a page was drawn: the figure is laid out for the page
    // now, and the view forgets the size it laid the figure out for, so
    // that its next paint lays it out for the window again.
    std::function<void()> layout_lost;

    bool page_setup(QWidget* parent);
    // The print dialog (one page), then the page: false when cancelled or
    // the page not printed.
    bool print(QWidget* parent);
    // The preview of the one page, modal.
    void preview(QWidget* parent);
    // The preview dialog, not yet shown, drawing with print_page.
    QPrintPreviewDialog* make_preview(QWidget* parent);
    // The figure on the printer as it is set up, without a dialog: false
    // when the page could not be printed.
    bool print_document();
    // Draws the page onto a printer whose painting is not yet begun: 0, the
    // runtime's status, or kPrinterNotStarted.
    int print_page(QPrinter* printer);
    static constexpr int kPrinterNotStarted = -1;

private:
    // A figure too detailed for the page's vectors (kVectorUnits), drawn
    // as an image of the page's dots over them.
    int print_as_image(QPainter* painter, const DrawingOps& table, const QFont& font,
                       const QSize& page);

    RuntimePort& port_;
    QPrinter printer_{QPrinter::HighResolution};
};
