#pragma once

// Boost headers of the kinds that link Boost.Serialization. The archive and export headers stay
// out: which archives a source includes before export.hpp decides the registrations it makes.

#include <boost/graph/adjacency_list.hpp>
#include <boost/logic/tribool.hpp>
#include <boost/make_shared.hpp>
#include <boost/optional.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/uuid/uuid.hpp>

