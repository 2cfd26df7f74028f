// Every QtWidgets header includes this one first. The logic library puts
// this folder ahead of Qt's, so window code that slips into logic fails to
// compile however its include is spelled (<QMessageBox>,
// <QtWidgets/QMessageBox>, <QtWidgets>), not only when it is linked.
#error "logic code must not include QtWidgets: windows belong under a ui/ folder"
