/* A FreeGC request for any id, as any client may send one: Xlib's own
 * XFreeGC takes only the client's own GCs. Xlibint.h's macros clash with
 * C++, so this one request is C. */
#include <X11/Xlibint.h>

void FreeGcOfAnyClient(Display *dpy, unsigned long id) { /* the macros name it dpy */
  xResourceReq *request;
  LockDisplay(dpy);
  GetResReq(FreeGC, id, request);
  UnlockDisplay(dpy);
  SyncHandle();
}
