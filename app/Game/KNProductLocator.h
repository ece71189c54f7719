#pragma once

#include <QString>

// Finds the maker's two other products, Orrery and Emberpad, to hand a game
// to. The products' installers list them in "Norva dodavuzeza/Products.ini"
// of the system configuration folders (XDG_CONFIG_DIRS, /etc/xdg without
// it): one group per product with its folder "AppPath" and its product
// version "Version" ("major.minor.build", a fourth part ignored). The
// program file is "Orrery" or "Emberpad" in that folder. GUI thread.
class KNProductLocator
{
public:
    struct Version
    {
        int major = 0;
        int minor = 0;
        int build = 0;
    };

    // iniPath empty: the first "Norva dodavuzeza/Products.ini" of the
    // system configuration folders.
    explicit KNProductLocator(QString iniPath = QString());

    // The product's program path into programPath, and whether the product
    // is new enough: Orrery from 1.1.1, Emberpad from 2.0.0. A product that
    // is too old still gives its path. No entry, no program file or no
    // readable version: false and an empty path.
    bool FindOrreryProgram(QString& programPath) const;
    bool FindEmberpadProgram(QString& programPath) const;

    QString GetIniPath() const { return m_iniPath; }

    static QString DefaultIniPath();
    // "1.2.3" or "1.2.3.4"; each part a number from 0 to 65535.
    static bool ParseVersion(const QString& text, Version& version);

private:
    // The program path and version of the product's group.
    bool Locate(const QString& product, QString& programPath, Version& version) const;

    QString m_iniPath;
};
