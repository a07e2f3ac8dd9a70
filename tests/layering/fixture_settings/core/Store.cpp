// Core itself may spell a key.
QString stored() { return read("mobile"); }
