#pragma once

// Where the channels of the two models of the maker's universal interface
// lie: the Quartz (interface type 13) and the smaller Shale (type 22). The
// second built-in group aliases the converter channels: channel c + alias is
// measured by converter channel c.
struct QuartzChannelLayout
{
    bool quartz = true;
    int firstPort = 0, lastPort = 3;
    int firstGainInput = 4, lastGainInput = 7;
    int firstConverter = 4, lastConverter = 14;
    // Channels whose period requests use the converter timing.
    int firstAnalogRate = 4, lastAnalogRate = 22;
    int firstDigital = 23, lastDigital = 34;
    // The digital inputs the connection mask reports and that carry edges.
    int firstEventDigital = 23, lastEventDigital = 26;
    int firstOutput = 35, lastOutput = 37;
    int firstBuiltIn = 38, lastBuiltIn = 40;
    int firstAliasGroup = 41, lastAliasGroup = 51;
    int alias = 37;

    static QuartzChannelLayout For(bool quartzModel)
    {
        if (quartzModel)
            return QuartzChannelLayout();
        QuartzChannelLayout shale;
        shale.quartz = false;
        shale.firstPort = 0;
        shale.lastPort = 1;
        shale.firstGainInput = 2;
        shale.lastGainInput = 3;
        shale.firstConverter = 2;
        shale.lastConverter = 5;
        shale.firstAnalogRate = 2;
        shale.lastAnalogRate = 5;
        shale.firstDigital = 6;
        shale.lastDigital = 7;
        shale.firstEventDigital = 6;
        shale.lastEventDigital = 7;
        shale.firstOutput = 8;
        shale.lastOutput = 8;
        shale.firstBuiltIn = 9;
        shale.lastBuiltIn = 9;
        shale.firstAliasGroup = 10;
        shale.lastAliasGroup = 13;
        shale.alias = 8;
        return shale;
    }

    static bool In(int channel, int first, int last) { return channel >= first && channel <= last; }
    bool IsPort(int c) const { return In(c, firstPort, lastPort); }
    bool IsGainInput(int c) const { return In(c, firstGainInput, lastGainInput); }
    bool IsConverter(int c) const { return In(c, firstConverter, lastConverter); }
    bool IsAnalogRate(int c) const { return In(c, firstAnalogRate, lastAnalogRate); }
    bool IsDigital(int c) const { return In(c, firstDigital, lastDigital); }
    bool IsEventDigital(int c) const { return In(c, firstEventDigital, lastEventDigital); }
    bool IsOutput(int c) const { return In(c, firstOutput, lastOutput); }
    bool IsBuiltIn(int c) const { return In(c, firstBuiltIn, lastBuiltIn); }
    bool IsAliasGroup(int c) const { return In(c, firstAliasGroup, lastAliasGroup); }
};
