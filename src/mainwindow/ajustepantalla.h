#pragma once

class QWidget;

// The program's windows have fixed sizes laid out for a 96 dpi screen. On a
// smaller screen, or one scaled to 125 % or 150 %, such a window can be
// larger than the screen's available area, and what lies past its edge can
// be neither seen nor clicked. Here a fixed window that does not fit gets its
// form inside a scroll area, the window shrunk to the area, so that every
// control can be scrolled to and clicked; the control that had the focus
// keeps it. A window whose size may change (the text window, the function
// menu) is made no larger than the area and put inside it. A window that
// fits is left exactly as it is.
namespace AjustePantalla {

// From now on, every window the program shows is fitted to its screen as
// it is shown (an event filter on the application). While a window in a
// scroll area has the focus in a control out of sight, the area scrolls to
// that control.
void Instalar();

// The same for one window, now: true when its form is in a scroll area
// (put there now or before). A window is fixed when its minimum and maximum
// sizes are equal and it has no layout; a main window, when its central
// widget's are. A fixed window with a layout (a message box, which sizes
// itself to its text) is left alone.
bool Ajustar(QWidget* ventana);

} // namespace AjustePantalla
