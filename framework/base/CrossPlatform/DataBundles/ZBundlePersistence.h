#pragma once

class ZDataBundle;
class QDomElement;
class ZDataInput;

// The bundle's document form: its modes and one element per input with the
// input's binding, number format, accuracy and adapters.
class ZBundlePersistence
{
public:
    // Serves the bundle it is made for; the bundle owns it.
    explicit ZBundlePersistence(ZDataBundle& bundle);
    ZBundlePersistence(const ZBundlePersistence&) = delete;
    ZBundlePersistence& operator=(const ZBundlePersistence&) = delete;

    // The bundle element: its modes and one "BundleInput" child per input.
    void SaveBundle(QDomElement& element);
    void LoadBundle(const QDomElement& element);
    void SaveInput(int input, QDomElement& element);
    void LoadInput(int input, const QDomElement& element);
    void WriteInputElement(ZDataInput* input, QDomElement& element);
    void ReadInputElement(ZDataInput* input, const QDomElement& element);

private:
    friend class ZDataBundle;

    ZDataBundle& m_bundle;
};
