#pragma once

#include <memory>

class Connection;
class Wizard;

// Opens a connection from the login page's current values and tells whether
// that worked, without any message.
bool CheckConnection(Wizard& wizard);

// The connection a handler created; a step that uses it after its creation
// failed fails in turn, with its own report.
Connection& need(const std::unique_ptr<Connection>& connection);

// A new connection that keeps the wizard's windows alive while it connects
// or runs a query.
std::unique_ptr<Connection> NewConnection(Wizard& wizard);
