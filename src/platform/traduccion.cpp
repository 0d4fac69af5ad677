/*
 * Installs Qt's Spanish qtbase translation, looked up in Qt's translations folder, on the
 * application.
 */
#include "traduccion.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstalarTraduccionEspanol(QCoreApplication* app)
{
    // Parented to the application, so a translator that loads lives as long as the application
    // does.
    auto* t = new QTranslator(app);
    if (!t->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    return QCoreApplication::installTranslator(t);
}
