#pragma once

class QAbstractItemView;

/// Makes the movement keys of `view` start from its real first and last rows while no row is
/// current (as after the list is filled again): Qt's tree view would otherwise take every key,
/// End included, to the first row. Home, Down and Page Down go to the first row; End, Up and
/// Page Up to the last, which each selects as a click does. With a current row the view's own
/// handling stays.
void startMovesAtTheRealEnds(QAbstractItemView& view);
