// Variables whose handler is a plain function of the argument text.

#include "gui/minibrowser/browser.h"

namespace minibrowser {

void browser::MbAddFunction(const str& kind, const str& name, str (*fn)(const str& arguments), const str& value,
                            bool global) {
  mb_var_handler call;
  if (fn != nullptr)
    call = [fn](const str&, const str&, const str& arg, const str& arg2, str&) {
      return fn(arg.empty() ? arg2 : arg);
    };
  else
    call = mb_var_value;
  MbAddVar(kind, name, call, value, global);
}

}  // namespace minibrowser
