#pragma once

#include <QByteArray>
#include <QHash>
#include <QVector>

// What one window of the in-memory editor keeps for the editing commands:
// the selection, the font of text typed next, the widths given to tables,
// and how often the window was asked to repaint or to begin a character
// edit. The model owns one per window; values are what the commands or a
// test put in.
class ZKilnerEditingState
{
public:
    // Selection kinds as the state record gives them: 0 none, 2 text.
    static constexpr int NoSelection = 0;
    static constexpr int TextSelection = 2;

    struct Selection
    {
        int kind = NoSelection;
        int startLine = 0;
        int startColumn = 0;
        int endLine = 0;
        int endColumn = 0;
    };

    const Selection& CurrentSelection() const { return m_selection; }
    void SetSelection(const Selection& selection) { m_selection = selection; }
    void ClearSelection() { m_selection = Selection(); }

    int CaretFont() const { return m_caretFont; }
    void SetCaretFont(int font) { m_caretFont = font; }

    // The width a table was given, 0 when none was.
    int TableWidth(int tableId) const { return m_tableWidths.value(tableId, 0); }
    void SetTableWidth(int tableId, int width) { m_tableWidths[tableId] = width; }

    // Editor commands made unavailable, and the check values of commands.
    void SetGrayed(int command, bool grayed) { m_grayed[command] = grayed; }
    bool IsGrayed(int command) const { return m_grayed.value(command, false); }
    void SetCommandCheck(int command, int value) { m_checks[command] = value; }
    int CommandCheck(int command) const { return m_checks.value(command, 0); }

    int RepaintCount() const { return m_repaints; }
    void CountRepaint() { ++m_repaints; }
    int CharEditCount() const { return m_charEdits; }
    void CountCharEdit() { ++m_charEdits; }


    // The picture's own area (-1) of an image map: alternative text, href, target.
    struct MapArea
    {
        QByteArray alt;
        QByteArray href;
        QByteArray target;
    };
    // Maps are numbered from 1.
    int AddMap()
    {
        m_maps.append(MapArea());
        return m_maps.size();
    }
    MapArea* Map(int map) { return map >= 1 && map <= m_maps.size() ? &m_maps[map - 1] : nullptr; }

private:
    QVector<MapArea> m_maps;
    Selection m_selection;
    int m_caretFont = 0;
    QHash<int, int> m_tableWidths;
    QHash<int, bool> m_grayed;
    QHash<int, int> m_checks;
    int m_repaints = 0;
    int m_charEdits = 0;
};
