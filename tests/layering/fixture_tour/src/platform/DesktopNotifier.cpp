// The build writes AUTOMOC's output beside the objects: a .cpp includes its own by its name.
#include "DesktopNotifier.moc"
// Breaks the layering on purpose: another file's is no header the build writes for this one.
#include "ImagePicker.moc"
