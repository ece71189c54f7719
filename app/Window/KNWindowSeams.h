#pragma once

#include "Window/KNShareSeams.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

class IWindowDialogs;
class IWindowGame;
class KinetraView;
class MainWindow;

// What the main window reaches outside itself through, so that tests build
// it against fakes. An empty member means the program's own.
struct KNWindowSeams
{
    // Makes the game for the window and its view; empty: the game controller.
    std::function<std::unique_ptr<IWindowGame>(MainWindow&, KinetraView&)> makeGame;
    // Opens the dialogs; null: the program's own.
    std::shared_ptr<IWindowDialogs> dialogs;
    // The share commands' file chooser, products and exports.
    KNShareSeams share;
    // The datasheet id of the sensor with the EUID, -1 when no sensor has it;
    // empty: asks the hardware manager.
    std::function<int(const QUuid& sensorId)> sensorIdOf;
    // The datasheet id of the sensor that feeds the measurement with the
    // EUID, -1 when none; empty: asks the data repository.
    std::function<int(const QUuid& measurementId)> sensorIdOfMeasurement;
    // Fills a new document with the built-in default document; empty:
    // nothing to apply.
    std::function<void()> applyDefaultDocument;
    // Whether a document is being opened now; empty: never.
    std::function<bool()> isOpeningDocument;
    // Opens a document file; false when it could not be opened. Empty: the
    // program cannot open documents.
    std::function<bool(const QString& path)> openDocument;
    // Stops the search for wireless devices; empty: the hardware manager's.
    std::function<void()> stopWirelessScan;
    // The time a journal snapshot is stamped with; empty: the local clock.
    std::function<QDateTime()> now;
};
