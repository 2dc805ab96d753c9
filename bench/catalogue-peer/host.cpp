// A bare Qt WebEngine window showing one local page, for side-by-side figures
// against the application (the DevTools port comes from the environment, as
// for the application: QTWEBENGINE_REMOTE_DEBUGGING).
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    QWebEngineView view;
    view.resize(1000, 760);
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    view.show();
    return app.exec();
}
