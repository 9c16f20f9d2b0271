#include "pages/mysql.h"

#include "db/connection_string.h"
#include "pages/form1.h"
#include "shell/wizard.h"

bool CheckConnection(Wizard& wizard)
{
    return CheckConnection([&wizard] { return wizard.form1().connectionString(); });
}
