// A screen that reads the switch "kShowHiddenFunction" by its string, and one that reads it typed.
bool shown() { return PublicFunction::getLocalDataBoolen(QStringLiteral("kShowHiddenFunction")); }
bool typed() { return settings::showHiddenFunction.value(); }
QString url() { return "http://host/mobile"; } // "mobile" in a comment is fine
void save(const QString& number) { PublicFunction::setLocalDataString(number, "mobile"); }
