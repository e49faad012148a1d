// The bodies of the files the machine makes (drive_dos.h), written once over
// a host's primitives. A made file's bytes lie in a body of the host's
// making, invisible until it is whole: a nameless file, or one under a
// hidden name that has no DOS form. Its publish gives it its name by a call
// that never replaces; a body that is never published goes with its hidden
// name, so that nothing half-written is ever seen under a name.
//
// The host gives: NewBody (makes the body in the file's folder: its token,
// its hidden name and number, or none), SetBodyTime (a date and time on it),
// StillHeld (whether a folder's path still names it), NameBody (the body
// under the file's name in a folder, never replacing: code 5 with extended
// error 80 when the name is taken) and RemoveBody (its hidden name, if any,
// goes, and its token is closed).
#pragma once

#include <cstdint>
#include <utility>

#include "dos/drive_dos.h"

namespace dos {

template <class Host, class Types>
Status DriveDos<Host, Types>::MakeBody(NewFile& file) {
  if (file.has_body()) return Status::Ok();
  Body body;
  intptr_t token = -1;
  if (const Status got = host().NewBody(file, body, token); !got.ok()) return got;
  // A date set before the body was made reaches it, or the body goes: a
  // copy of the wrong age would break the oldest-first order downstream.
  if (file.time_set) {
    if (const Status set = host().SetBodyTime(token, file.time_ns); !set.ok()) {
      host().RemoveBody(token, body);
      return set;
    }
  }
  bodies[token] = std::move(body);
  file.body = token;
  return Status::Ok();
}

template <class Host, class Types>
Status DriveDos<Host, Types>::PublishBody(NewFile& file) {
  Body& body = bodies[file.body];
  // The folder the file is meant for is the one its path names now: a folder
  // renamed or replaced meanwhile does not receive it.
  Folder folder = body.folder;
  if (!host().StillHeld(folder)) {
    Place again;
    if (const uint16_t code = host().paths.Resolve(file.path, again)) return Fail(code);
    folder = again.folder;
  }
  if (const Status named = host().NameBody(file, body, folder); !named.ok()) return named;
  body.hidden.clear();
  body.folder = folder;
  return Status::Ok();
}

template <class Host, class Types>
void DriveDos<Host, Types>::DropBody(NewFile& file) {
  auto it = bodies.find(file.body);
  if (it == bodies.end()) return;
  // A published body keeps its name; an unpublished one goes with it.
  host().RemoveBody(it->first, it->second);
  bodies.erase(it);
}

template <class Host, class Types>
void DriveDos<Host, Types>::DropBodies() {
  for (auto& [token, body] : bodies) host().RemoveBody(token, body);
  bodies.clear();
}

}  // namespace dos
