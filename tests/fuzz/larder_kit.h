#pragma once

// The store engine's pieces the box-file and value targets share.

#include "larder/binary/binary_writer_impl.h"
#include "larder/registry/type_registry_impl.h"

namespace tunora::fuzz {

inline const larder::TypeRegistryImpl& larderRegistry() {
    static const larder::TypeRegistryImpl instance;
    return instance;
}

// The bytes the writer makes of a frame or a value.
template <typename Write>
QByteArray written(Write&& write) {
    larder::BinaryWriterImpl writer(larderRegistry());
    write(writer);
    return writer.toBytes().toByteArray();
}

}  // namespace tunora::fuzz
