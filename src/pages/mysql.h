#pragma once

class Wizard;

// Opens a connection from the login page's current values and tells whether
// that worked, without any message.
bool CheckConnection(Wizard& wizard);
