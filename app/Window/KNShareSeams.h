#pragma once

#include "Game/KNProductHandover.h"

#include <QString>

#include <functional>

// What the main window's share commands reach outside themselves through,
// so that tests run them against fakes. An empty member means the program's
// own.
struct KNShareSeams
{
    // The save-file chooser (caption, start folder, filter); the chosen
    // path, empty when cancelled. Empty: Qt's file dialog.
    std::function<QString(const QString& caption, const QString& folder, const QString& filter)>
        chooseSaveFile;
    // The list of installed products; empty: the system's.
    QString productList;
    // Starts a product detached; empty: a detached process.
    KNProductHandover::Starter startProduct;
    // Where the private export folders are made; empty: the temporary folder.
    QString exportRoot;
    // The exports handed to the products; empty: the program's writers.
    KNProductHandover::OrreryExport exportOrrery;
    KNProductHandover::EmberpadExport exportEmberpad;
    // The current document's name, which names the export file; empty:
    // "Kinetra".
    std::function<QString()> documentName;
    // Asked before the game goes to Emberpad (whether to go on); empty: go on.
    std::function<bool()> confirmSaveChanges;
    // Ends the program after a product has started: at once when
    // withoutAsking, else through the window's close (which may ask to save).
    // Empty: the application's.
    std::function<void(bool withoutAsking)> quit;
};
