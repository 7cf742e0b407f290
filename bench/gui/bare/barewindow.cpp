// The reference for the start-up benchmark: a bare Qt main window, shown and closed at
// once, as kelnora does under KELNORA_TEST_QUIT_AFTER_START.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    QTimer::singleShot(0, &window, &QWidget::close);
    return QApplication::exec();
}
