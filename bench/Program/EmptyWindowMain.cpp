// The reference of the start-up benchmark: an empty QMainWindow of the
// program's size, started and shown the way the program is.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("EmptyReference"));
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
