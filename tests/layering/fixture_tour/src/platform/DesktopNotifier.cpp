// The build writes AUTOMOC's output beside the objects; the check knows it by name.
#include "DesktopNotifier.moc"
