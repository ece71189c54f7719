#pragma once

class ZDataSelectorGraphicsItem;

// The owner-facing side of a measurement label: which name of the data
// source the label shows and which parts of the name it adds. GUI thread.
class IDataSelector
{
public:
    // The name a label shows of its data source.
    enum NamingConvention
    {
        GenericName = 0,
        ShortName = 1,
        LongName = 2,
        SymbolName = 3,
        MeasurementName = 4,
        CustomText = 5,
    };

    virtual void SetIgnoreSourceDisplaySettings(bool ignore) = 0;
    virtual bool GetIgnoreSourceDisplaySettings() const = 0;
    virtual void SetShowDataSetName(bool show) = 0;
    virtual bool GetShowDataSetName() const = 0;
    virtual void SetShowDataSetSymbol(bool show) = 0;
    virtual bool GetShowDataSetSymbol() const = 0;
    virtual void SetShowMeasurementSymbol(bool show) = 0;
    virtual bool GetShowMeasurementSymbol() const = 0;
    virtual void SetShowUnits(bool show) = 0;
    virtual bool GetShowUnits() const = 0;
    virtual void SetShowChannelIDName(bool show) = 0;
    virtual bool GetShowChannelIDName() const = 0;
    // Emits the label's NamingConventionChanged and composes the text again
    // only when the value changes.
    virtual void SetNamingConvention(int convention) = 0;
    virtual int GetNamingConvention() const = 0;
    // True when the channel's source grows while a run records.
    virtual bool HasDynamicSource() const = 0;
    virtual ZDataSelectorGraphicsItem* GetGraphicsItem() = 0;

protected:
    ~IDataSelector() = default;
};
