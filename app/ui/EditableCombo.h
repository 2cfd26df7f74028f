#pragma once

class QComboBox;

// Makes a list box editable so that it holds exactly what the operator typed.
// Its list still offers the usual entries, but typing never completes to one
// of them (Qt's inline completion would turn a typed "999999999.99" into the
// listed "999999999.9999", and Enter would keep that), and Enter adds nothing
// to the list.
void keepTypedText(QComboBox *box);
